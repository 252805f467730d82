#pragma once
// The IOKit facility on Linux: USB devices and their arrivals and departures from udev, and the
// main display's "brightness" from the built-in panel's backlight (none there: no reading); the
// HID system, the framebuffers and their probes, and the other displays' parameters from the
// desktop's own facility, which it wraps. The desktop's own USB devices are not shown.
// Thread-safe as far as the wrapped facility is; made on the main thread.
#include "platform/iokit/IOKitBackend.h"
#include "platform/linux/UdevUSBDevices.h"

class LinuxIOKit final : public IOKitBackend {
public:
    explicit LinuxIOKit(IOKitBackend& desktop) : desktop_(desktop) {}

    kern_return_t masterPortStatus() override { return desktop_.masterPortStatus(); }
    kern_return_t services(std::vector<IOServiceRecord>& out) override;
    IOReturn open(const IOServiceRecord& service, uint32_t type) override;
    IOReturn post(const PostedHIDEvent& event) override { return desktop_.post(event); }
    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override {
        return desktop_.requestProbe(service, options);
    }
    IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) override;
    IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) override;
    void setServicesChangedHandler(ServicesChanged handler) override { usb_.setChangedHandler(std::move(handler)); }

private:
    // The main display's brightness is the backlight's.
    static bool isMainBrightness(const IOServiceRecord& service, std::string_view name);

    IOKitBackend& desktop_;
    UdevUSBDevices usb_;
};
