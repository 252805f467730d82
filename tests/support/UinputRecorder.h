#pragma once
// Stands in for /dev/uinput: every call a device makes becomes a record written into a pipe, read
// back with calls() and events(); so what a child process did before it ended reads the same. Its
// write, ioctl and close only write(2), as a signal handler may. open can be refused (an errno), as
// can one ioctl request and every write.
#include "platform/linux/UinputCalls.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <string>
#include <vector>

class UinputRecorder final : public UinputCalls {
public:
    struct Call {
        enum Kind : uint8_t { Open, Ioctl, Write, Close } kind = Open;
        unsigned long request = 0;  // an ioctl's
        uintptr_t argument = 0;     // an ioctl's value; open's flags
        uinput_setup setup{};       // UI_DEV_SETUP's
        input_event event{};        // a write's, one record for each event
    };
    // A key event as the device wrote it; a SYN_REPORT is {EV_SYN, SYN_REPORT, 0}.
    struct Event {
        uint16_t type, code;
        int32_t value;
        bool operator==(const Event&) const = default;
    };
    static constexpr int kDeviceFd = 1000;  // what open answers

    UinputRecorder();
    ~UinputRecorder() override;

    int openError = 0;            // errno that open fails with; 0: it succeeds
    unsigned long refusedRequest = 0;  // an ioctl that fails with EINVAL
    bool refuseWrites = false;    // writes fail with EIO

    std::vector<Call> calls();    // since the last read
    std::vector<Event> events();  // the events written since the last read, other calls dropped

    int open(const char* path, int flags) override;
    int ioctl(int fd, unsigned long request, uintptr_t argument) override;
    ssize_t write(int fd, const void* data, size_t size) override;
    int close(int fd) override;

private:
    void record(const Call& call);
    int pipe_[2] = {-1, -1};
};

// "KEY_LEFTSHIFT 1", "SYN" (gtest prints events so).
void PrintTo(const UinputRecorder::Event& event, std::ostream* out);
// Each key press or release as the device writes it: the key event, then a SYN_REPORT.
std::vector<UinputRecorder::Event> keyEvents(std::initializer_list<std::pair<uint16_t, int32_t>> keys);
