#include "tests/support/BackendDriver.h"

#include "platform/backend/BackendRegistry.h"
#include "platform/virtual/VirtualMachine.h"

#include <algorithm>

namespace {

// The virtual machine: the test is its user and its system.
class VirtualDriver : public BackendDriver {
public:
    bool start(std::string* error) override { return BackendRegistry::start("virtual", error); }

    size_t injectedKeyEvents() override {
        auto posts = VirtualMachine::shared().hid().posts();
        return size_t(std::count_if(posts.begin(), posts.end(),
                                    [](const PostedHIDEvent& p) { return p.status == kIOReturnSuccess; }));
    }

    int32_t bringAnotherApplicationToFront() override {
        VirtualDesktop& desktop = VirtualMachine::shared().desktop();
        desktop.setFrontApplication("loginwindow");
        return desktop.frontProcess();
    }

    bool reconfigureDisplays() override {
        VirtualDisplays& displays = VirtualMachine::shared().displays();
        displays.setRotation(displays.mainDisplayID(), 90);
        return true;
    }

    void typeHotKey(uint16_t keyCode, uint32_t flags) override {
        VirtualDesktop& desktop = VirtualMachine::shared().desktop();
        desktop.pressHotKey(keyCode, flags);
        desktop.releaseHotKey(keyCode, flags);
    }
};

}  // namespace

std::vector<std::string> BackendDriver::names() {
    std::vector<std::string> names;
    for (const auto& name : BackendRegistry::builtNames())
        if (make(name)) names.push_back(name);
    return names;
}

std::unique_ptr<BackendDriver> BackendDriver::make(const std::string& name) {
    if (name == "virtual") return std::make_unique<VirtualDriver>();
    return nullptr;
}
