#pragma once
// logind as far as a backlight needs it: org.freedesktop.login1 on a test's private system bus,
// with the caller's session (/org/freedesktop/login1/session/auto) answering SetBrightness from a
// thread of its own. It records each call and sets nothing; refuse() makes it answer with
// logind's access-denied error, as for a user outside an active session.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_message;

class FakeBrightnessLogind {
public:
    struct BrightnessCall {
        std::string subsystem;
        std::string device;
        uint32_t value = 0;
        bool operator==(const BrightnessCall&) const = default;
    };

    // Owns the name on the bus at `address` before it returns; throws when it cannot.
    explicit FakeBrightnessLogind(const std::string& address);
    ~FakeBrightnessLogind();
    FakeBrightnessLogind(const FakeBrightnessLogind&) = delete;
    FakeBrightnessLogind& operator=(const FakeBrightnessLogind&) = delete;

    void refuse() { refusing_ = true; }
    std::vector<BrightnessCall> calls() const;

    int setBrightness(sd_bus_message* call);  // the method's handler, on the fake's thread

private:
    void serve();

    sd_bus* bus_ = nullptr;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> refusing_{false};
    mutable std::mutex mutex_;
    std::vector<BrightnessCall> calls_;
    std::thread thread_;
};
