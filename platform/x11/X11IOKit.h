#pragma once
// The IOKit side of the live desktop: the HID system (its posts typed through the injector) and
// the framebuffer of each display. Framebuffer probes (rotation) and display parameters
// (brightness) are not carried out here: they answer kIOReturnUnsupported.
#include "platform/iokit/IOKitBackend.h"

#include <functional>

class DisplayBackend;
class XTestInjector;

class X11IOKit final : public IOKitBackend {
public:
    static constexpr uint64_t kHIDSystemRegistryID = 0x100000100;

    X11IOKit(XTestInjector& injector, DisplayBackend& displays) : injector_(injector), displays_(displays) {}

    kern_return_t masterPortStatus() override { return KERN_SUCCESS; }
    kern_return_t services(std::vector<IOServiceRecord>& out) override;
    IOReturn open(const IOServiceRecord& service, uint32_t type) override;
    IOReturn post(const PostedHIDEvent& event) override;
    IOReturn requestProbe(const IOServiceRecord&, uint32_t) override { return kIOReturnUnsupported; }
    IOReturn displayParameter(const IOServiceRecord&, std::string_view, float*) override { return kIOReturnUnsupported; }
    IOReturn setDisplayParameter(const IOServiceRecord&, std::string_view, float) override { return kIOReturnUnsupported; }
    void setServicesChangedHandler(ServicesChanged handler) override { servicesChanged_ = std::move(handler); }

private:
    XTestInjector& injector_;
    DisplayBackend& displays_;
    ServicesChanged servicesChanged_;
};
