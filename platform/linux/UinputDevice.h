#pragma once
// A virtual keyboard made through /dev/uinput, which every compositor reads as it reads a hardware
// keyboard (its own keymap then applies). It declares key and sync events and the keys it is given
// (evdev codes), is named "Clavora virtual keyboard", and writes each press or release as one
// EV_KEY event (1 or 0) followed by SYN_REPORT.
//
// Nothing is left pressed: the keys it holds are released before the device is destroyed, by the
// destructor, when the process exits, and on a signal that ends the process (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT, SIGABRT and the crashes), whose handler only writes the releases and destroys
// the device, then lets the signal go on as it would have. (A SIGKILL leaves it to the kernel,
// which releases a removed device's keys itself.) The exit and signal paths serve the device made
// last. Main thread only, but for that handler.
#include "platform/linux/UinputCalls.h"

#include <linux/input-event-codes.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class UinputDevice {
public:
    static constexpr const char* kPath = "/dev/uinput";
    static constexpr const char* kName = "Clavora virtual keyboard";

    // nullptr with the reason ("/dev/uinput: Permission denied") when it cannot be made.
    static std::unique_ptr<UinputDevice> create(UinputCalls& calls, const std::vector<uint16_t>& keys,
                                                std::string* error);
    ~UinputDevice();
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;

    // False when the device did not take it (a code out of range, a failed write, destroyed).
    bool key(uint16_t code, bool press);

    // Releases what is held and destroys the device, once; async-signal-safe.
    void releaseAndDestroy();

private:
    UinputDevice(UinputCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    bool write(int fd, uint16_t code, int32_t value);

    UinputCalls& calls_;
    std::atomic<int> fd_;
    std::array<std::atomic<bool>, KEY_CNT> held_{};
};
