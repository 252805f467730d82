/*
 * Routes I/O Kit calls to two helpers: HID posts go to the key injector, framebuffer probes to
 * X11Displays.
 */
#include "platform/x11/X11IOKit.h"

#include "platform/linux/KeyInjector.h"
#include "platform/x11/X11Displays.h"

kern_return_t X11IOKit::services(std::vector<IOServiceRecord>& out) {
    // Rebuilt on each call from the current displays; with none, only the HID system is listed.
    out.clear();
    out.push_back({kHIDSystemRegistryID, kIOHIDSystemClass, {}});
    for (const auto& display : displays_.displays()) out.push_back(framebufferService(display));
    return KERN_SUCCESS;
}

IOReturn X11IOKit::open(const IOServiceRecord&, uint32_t) { return kIOReturnSuccess; }

IOReturn X11IOKit::post(const PostedHIDEvent& event) { return injector_.post(event); }

IOReturn X11IOKit::requestProbe(const IOServiceRecord& service, uint32_t options) {
    return displays_.requestProbe(service, options);
}
