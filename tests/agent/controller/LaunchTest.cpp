// The launch: what the controller builds, in which order, seen from the machine it talks to.
#include "tests/agent/controller/AgentFixture.h"

#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/carbon/CarbonBackend.h"
#include "platform/carbon/HotKeyCenter.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/virtual/MachineBackends.h"
#include "shared/settings/Quorprefs.h"

#include <functional>

namespace {

// What the agent had built at one moment of the launch that reached the machine.
struct Moment {
    std::string what;
    bool defaultsSynchronised = false;
    double alpha = 0;
    bool visibleWithoutLogin = false;
    bool keyboard = false;
    size_t statusItems = 0;
    bool statusItemHasMenu = false;
    size_t hotKeys = 0;
};

// The machine with three moments marked on their way through: the front-process tracker's handler
// (the first Carbon handler of the process), the hot key's registration and the watchdog's request
// for the IOKit master port (only the watchdog asks for it).
class LaunchProbe : public CarbonBackend, public IOKitBackend {
public:
    explicit LaunchProbe(std::function<void(const std::string&)> mark) : mark_(std::move(mark)) {
        CarbonBackend::install(this);
        IOKitBackend::install(this);
    }
    ~LaunchProbe() override {
        CarbonBackend::install(nullptr);
        IOKitBackend::install(nullptr);
    }

    std::vector<ProcessDescription> processes() override { return machine().processes(); }
    std::optional<ProcessDescription> process(int32_t pid) override { return machine().process(pid); }
    std::optional<ProcessDescription> frontProcess() override { return machine().frontProcess(); }
    void setFrontSwitchedHandler(FrontSwitched handler) override {
        mark_("tracker");
        machine().setFrontSwitchedHandler(std::move(handler));
    }
    bool registerHotKey(uint16_t keyCode, uint32_t flags) override {
        mark_("hot key");
        return machine().registerHotKey(keyCode, flags);
    }
    void unregisterHotKey(uint16_t keyCode, uint32_t flags) override { machine().unregisterHotKey(keyCode, flags); }
    void setHotKeyHandler(HotKeyEvent handler) override { machine().setHotKeyHandler(std::move(handler)); }

    kern_return_t masterPortStatus() override {
        mark_("watchdog");
        return machine().masterPortStatus();
    }
    kern_return_t services(std::vector<IOServiceRecord>& out) override { return machine().services(out); }
    IOReturn open(const IOServiceRecord& service, uint32_t type) override { return machine().open(service, type); }
    IOReturn post(const PostedHIDEvent& event) override { return machine().post(event); }
    IOReturn postText(const std::string& text) override { return machine().postText(text); }
    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override {
        return machine().requestProbe(service, options);
    }
    IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) override {
        return machine().displayParameter(service, name, value);
    }
    IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) override {
        return machine().setDisplayParameter(service, name, value);
    }
    void setServicesChangedHandler(ServicesChanged handler) override {
        machine().setServicesChangedHandler(std::move(handler));
    }

private:
    static MachineBackends& machine() { return VirtualMachine::shared().backends(); }
    std::function<void(const std::string&)> mark_;
};

using Launch = AgentTest;

}  // namespace

TEST_F(Launch, BuildsTheAgentInItsOrder) {
    CFPreferencesSetAppValue(quorprefs::kKeyboardTransparancy, Value(0.25), quorprefs::kDomain);
    CFPreferencesAppSynchronize(quorprefs::kDomain);
    const std::string settingsFile = home.file("quorva/preferences/com.quorva.quorprefs.plist");

    std::vector<Moment> moments;
    LaunchProbe probe([&](const std::string& what) {
        auto item = NSStatusBar::systemStatusBar()->statusItems();
        moments.push_back({what, readFile(settingsFile).find(quorprefs::kKeyboardHiddenAtStart) != std::string::npos,
                           panel->alphaValue(), panel->canBecomeVisibleWithoutLogin(),
                           delegate->keyboardController != nullptr, item.size(),
                           !item.empty() && item.back()->menu() != nullptr, vm.desktop().hotKeys().size()});
    });
    launch();

    ASSERT_EQ(moments.size(), 3u);
    // Defaults on disk, the panel allowed at the login window and at its opacity, before anything else.
    EXPECT_EQ(moments[0].what, "tracker");
    EXPECT_TRUE(moments[0].defaultsSynchronised);
    EXPECT_EQ(moments[0].alpha, 0.75);
    EXPECT_TRUE(moments[0].visibleWithoutLogin);
    EXPECT_FALSE(moments[0].keyboard);
    EXPECT_EQ(moments[0].statusItems, 0u);
    // The keyboard and the status item, still without its menu, before the hot key.
    EXPECT_EQ(moments[1].what, "hot key");
    EXPECT_TRUE(moments[1].keyboard);
    EXPECT_EQ(moments[1].statusItems, 1u);
    EXPECT_FALSE(moments[1].statusItemHasMenu);
    EXPECT_EQ(moments[1].hotKeys, 0u);
    // The watchdog last: everything else is in place.
    EXPECT_EQ(moments[2].what, "watchdog");
    EXPECT_TRUE(moments[2].statusItemHasMenu);
    EXPECT_EQ(moments[2].hotKeys, 1u);
}

TEST_F(Launch, GivesTheStatusItemItsPlaceAndMenuAndRegistersTheHotKey) {
    launch();
    const auto& items = NSStatusBar::systemStatusBar()->statusItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], delegate->myStatusItem);
    EXPECT_EQ(items[0]->length(), NSSquareStatusItemLength);
    EXPECT_EQ(items[0]->priority(), 1001);
    EXPECT_TRUE(items[0]->highlightMode());
    EXPECT_EQ(items[0]->sharedMenu(), delegate->statusMenu);
    EXPECT_EQ(delegate->statusMenu->delegate(), delegate);

    ASSERT_EQ(vm.desktop().hotKeys().size(), 1u);
    EXPECT_EQ(vm.desktop().hotKeys()[0].keyCode, 46);
    EXPECT_EQ(vm.desktop().hotKeys()[0].flags, 0x120000u);
    // The registry refuses the combination a second time.
    EXPECT_FALSE(delegate->hotkeyCenter->registerHotKeyWithKeyCode(46, 0x120000, delegate.get(), "_toggleWindow"));

    // The settings the launch wrote where they were missing.
    EXPECT_EQ(CFPreferencesCopyAppValue(quorprefs::kKeyRepeatDelay, quorprefs::kDomain), Value(1.0));
    EXPECT_EQ(CFPreferencesCopyAppValue(quorprefs::kKeyboardHiddenAtStart, quorprefs::kDomain), Value(0));
}
