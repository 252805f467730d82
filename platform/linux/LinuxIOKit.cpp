/*
 * Joins two sources of services: the wrapped desktop facility and the udev USB list. Calls about
 * USB records are answered here, a brightness call for the main display goes to the backlight, and
 * the rest is passed to the desktop with its status returned unchanged.
 */
#include "platform/linux/LinuxIOKit.h"

#include "platform/coregraphics/DisplayBackend.h"
#include "platform/iokit/IOGraphics.h"
#include "platform/linux/Backlight.h"

#include <algorithm>

kern_return_t LinuxIOKit::services(std::vector<IOServiceRecord>& out) {
    kern_return_t status = desktop_.services(out);
    if (status != KERN_SUCCESS) return status;
    // The desktop's USB records must go before udev's are appended, or a device known to both
    // would be listed twice.
    std::erase_if(out, [](const IOServiceRecord& s) { return s.className == kIOUSBDeviceClassName; });
    auto usb = usb_.services();
    out.insert(out.end(), usb.begin(), usb.end());
    return KERN_SUCCESS;
}

IOReturn LinuxIOKit::open(const IOServiceRecord& service, uint32_t type) {
    // USB records in the list come from udev, so the desktop is not asked to open them; the type
    // is not looked at.
    if (service.className == kIOUSBDeviceClassName) return kIOReturnSuccess;
    return desktop_.open(service, type);
}

// True only for the brightness key on the framebuffer whose registry ID is the main display's.
// When no display is flagged main, the first one counts as main; with no displays at all the
// answer is false and the call goes to the desktop.
bool LinuxIOKit::isMainBrightness(const IOServiceRecord& service, std::string_view name) {
    if (service.className != kIOFramebufferClassName || name != kIODisplayBrightnessKey) return false;
    auto displays = DisplayBackend::current().displays();
    auto main = std::find_if(displays.begin(), displays.end(), [](const DisplayDescription& d) { return d.main; });
    if (main == displays.end() && !displays.empty()) main = displays.begin();
    return main != displays.end() && main->framebufferID == service.registryID;
}

IOReturn LinuxIOKit::displayParameter(const IOServiceRecord& service, std::string_view name, float* value) {
    if (isMainBrightness(service, name)) return Backlight::brightness(value);
    return desktop_.displayParameter(service, name, value);
}

IOReturn LinuxIOKit::setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) {
    if (isMainBrightness(service, name)) return Backlight::setBrightness(value);
    return desktop_.setDisplayParameter(service, name, value);
}
