/*
 * Answers SetBrightness calls on a bus connection of its own and keeps a record of them. The
 * constructor connects, exports the object and claims the name, then starts the thread that runs
 * serve(). That thread passes each call through onSetBrightness to setBrightness(), which records
 * it under the mutex and replies. The destructor wakes the thread through the pipe and joins it
 * before the bus goes.
 */
#include "tests/platform/linux/FakeBrightnessLogind.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int onSetBrightness(sd_bus_message* call, void* fake, sd_bus_error*) {
    return static_cast<FakeBrightnessLogind*>(fake)->setBrightness(call);
}

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetBrightness", "ssu", "", onSetBrightness, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

FakeBrightnessLogind::FakeBrightnessLogind(const std::string& address) {
    // The pipe comes last, so no failure in this chain leaves descriptors open. The destructor
    // does not run when a constructor throws, so the bus is released here.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1/session/auto",
                                 "org.freedesktop.login1.Session", kSession, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0 || pipe(stopPipe_) != 0) {
        sd_bus_flush_close_unref(bus_);
        throw std::runtime_error("the fake logind cannot serve on " + address);
    }
    thread_ = std::thread([this] { serve(); });
}

FakeBrightnessLogind::~FakeBrightnessLogind() {
    (void)!write(stopPipe_[1], "x", 1);
    // serve() uses the pipe and the bus, so both stay open until it has returned.
    thread_.join();
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    sd_bus_flush_close_unref(bus_);
}

std::vector<FakeBrightnessLogind::BrightnessCall> FakeBrightnessLogind::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int FakeBrightnessLogind::setBrightness(sd_bus_message* call) {
    const char* subsystem = nullptr;
    const char* device = nullptr;
    uint32_t value = 0;
    if (int r = sd_bus_message_read(call, "ssu", &subsystem, &device, &value); r < 0) return r;
    {
        // The strings point into the message; the record copies them. A refused call is recorded
        // too.
        std::lock_guard lock(mutex_);
        calls_.push_back({subsystem, device, value});
    }
    if (refusing_)
        return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied",
                                          "Not in an active session");
    return sd_bus_reply_method_return(call, "");
}

void FakeBrightnessLogind::serve() {
    for (;;) {
        // Drained before polling: messages already read into the connection's queue would not make
        // its descriptor readable.
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        pollfd fds[] = {{sd_bus_get_fd(bus_), short(sd_bus_get_events(bus_)), 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
    }
}
