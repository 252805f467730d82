#pragma once
// The built-in panel's backlight: /sys/class/backlight/<device>/{brightness,max_brightness}, read
// through systemPath (so a stand-in system root can hold one) and afresh at every call. With
// several devices the one on the built-in panel's connector (eDP, LVDS, DSI) comes first, then
// firmware, platform and raw ones. Brightness is a fraction of max_brightness. Setting goes
// through logind's session (which lets the session's user set it), else by writing the
// brightness file where this user may. Thread-safe.
#include "platform/iokit/IOKitLib.h"

#include <optional>
#include <string>

class Backlight {
public:
    // The name of the device that serves, or nullopt when the machine has none.
    static std::optional<std::string> device();
    // kIOReturnSuccess with the fraction (0 to 1); kIOReturnUnsupported without a backlight;
    // kIOReturnError when its files cannot be read as numbers.
    static IOReturn brightness(float* fraction);
    // kIOReturnBadArgument for a number that is not finite; fractions are clamped to 0 to 1.
    // kIOReturnNotPrivileged when neither logind nor the file took it.
    static IOReturn setBrightness(float fraction);
};
