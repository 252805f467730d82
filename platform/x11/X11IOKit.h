#pragma once
// The IOKit side of the live desktop: the HID system (its posts typed through the injector) and
// the framebuffer of each display, whose transform requests rotate it (X11Displays). USB devices
// and the built-in panel's brightness are Linux's (LinuxIOKit wraps this); the displays here have
// no parameters of their own: they answer kIOReturnUnsupported.
#include "platform/iokit/IOKitBackend.h"

class KeyInjector;
class X11Displays;

class X11IOKit final : public IOKitBackend {
public:
    static constexpr uint64_t kHIDSystemRegistryID = 0x100000100;

    X11IOKit(KeyInjector& injector, X11Displays& displays) : injector_(injector), displays_(displays) {}

    kern_return_t masterPortStatus() override { return KERN_SUCCESS; }
    kern_return_t services(std::vector<IOServiceRecord>& out) override;
    IOReturn open(const IOServiceRecord& service, uint32_t type) override;
    IOReturn post(const PostedHIDEvent& event) override;
    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override;
    IOReturn displayParameter(const IOServiceRecord&, std::string_view, float*) override { return kIOReturnUnsupported; }
    IOReturn setDisplayParameter(const IOServiceRecord&, std::string_view, float) override { return kIOReturnUnsupported; }
    // Its services never change while the backend runs.
    void setServicesChangedHandler(ServicesChanged) override {}

private:
    KeyInjector& injector_;
    X11Displays& displays_;
};
