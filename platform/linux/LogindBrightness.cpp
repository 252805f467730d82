/*
 * Makes one blocking SetBrightness call on a system bus connection opened for that call and closed
 * after it, so concurrent callers share no connection.
 */
#include "platform/linux/LogindBrightness.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace {

constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

}  // namespace

bool setBrightnessThroughLogind(const std::string& subsystem, const std::string& device, uint32_t value,
                                std::string* error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        if (error) *error = std::string("no system bus (") + std::strerror(-r) + ")";
        return false;
    }
    // Set before the call, since it bounds how long the call waits for its reply.
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    // "ssu" must match the arguments that follow: two strings and an unsigned 32-bit value.
    r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                           "org.freedesktop.login1.Session", "SetBrightness", &callError, nullptr, "ssu",
                           subsystem.c_str(), device.c_str(), value);
    if (r < 0 && error)
        *error = callError.message ? callError.message : std::string(std::strerror(-r));
    // The message belongs to callError, so it is copied into error before this frees it.
    sd_bus_error_free(&callError);
    sd_bus_flush_close_unref(bus);
    return r >= 0;
}
