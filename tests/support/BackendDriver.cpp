#include "tests/support/BackendDriver.h"

#include "platform/backend/BackendRegistry.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/PrivateXServer.h"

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

// The live X11 desktop on a private Xvfb with a window manager: a recording application holds the
// focus and counts the keys it receives; another one comes to the front when asked; the hot key is
// typed through XTest (xdotool), as the keyboard would. Xvfb cannot change its screen.
class X11Driver : public BackendDriver {
public:
    bool start(std::string* error) override {
        server_ = std::make_unique<PrivateXServer>();
        if (!server_->ok()) {
            if (error) *error = server_->error();
            return false;
        }
        recorder_ = std::make_unique<RecordingClient>("recorder");
        if (!recorder_->ready()) {
            if (error) *error = "the recording client did not start";
            return false;
        }
        return BackendRegistry::start("x11", error);
    }

    size_t injectedKeyEvents() override {
        recorder_->collect(0.05, 0.2);
        return recorder_->keyEvents();
    }

    int32_t bringAnotherApplicationToFront() override {
        other_ = std::make_unique<RecordingClient>("other");
        server_->xdotool({"windowactivate", "--sync", other_->window()});
        return other_->pid();
    }

    bool reconfigureDisplays() override { return false; }

    void typeHotKey(uint16_t keyCode, uint32_t flags) override {
        const std::pair<uint32_t, const char*> modifiers[] = {
            {NX_COMMANDMASK, "super+"}, {NX_CONTROLMASK, "ctrl+"}, {NX_ALTERNATEMASK, "alt+"}, {NX_SHIFTMASK, "shift+"}};
        std::string keys;
        for (const auto& [mask, name] : modifiers)
            if (flags & mask) keys += name;
        const std::pair<uint16_t, const char*> letters[] = {{46, "m"}, {0, "a"}, {12, "q"}};
        for (const auto& [code, letter] : letters)
            if (code == keyCode) keys += letter;
        server_->xdotool({"key", keys});
    }

private:
    std::unique_ptr<PrivateXServer> server_;
    std::unique_ptr<RecordingClient> recorder_, other_;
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
    if (name == "x11") return std::make_unique<X11Driver>();
    return nullptr;
}
