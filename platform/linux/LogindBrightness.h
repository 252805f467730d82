#pragma once
// Sets a backlight through logind: SetBrightness of the caller's session
// (/org/freedesktop/login1/session/auto) on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
// Blocks the caller for at most a couple of seconds. Thread-safe.
#include <cstdint>
#include <string>

// True when logind set it; else false with the reason.
bool setBrightnessThroughLogind(const std::string& subsystem, const std::string& device, uint32_t value,
                                std::string* error);
