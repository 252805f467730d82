#include "platform/carbon/HotKeyCenter.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kM = 46;
constexpr uint32_t kCommandShift = 0x120000;

// A target like the application controller: its action unregisters every hot key and registers
// its own again, from inside the registry's dispatch.
class Toggler : public NSObject {
public:
    int toggles = 0;
    void toggle() {
        ++toggles;
        auto center = HotKeyCenter::sharedHotKeyCenter();
        center->unregisterAllHotKeys();
        center->registerHotKeyWithKeyCode(kM, kCommandShift, this, "toggle");
    }
    static void registerClass() { ClassBuilder<Toggler>("Toggler", "NSObject").action("toggle", &Toggler::toggle); }
};

}  // namespace

TEST(HotKeys, ActionOnReleaseDuplicatesRefusedAndChangesFromInsideTheAction) {
    Toggler::registerClass();
    auto toggler = std::make_shared<Toggler>();
    VirtualMachine& vm = VirtualMachine::shared();
    auto center = HotKeyCenter::sharedHotKeyCenter();
    EXPECT_EQ(center, HotKeyCenter::sharedHotKeyCenter());

    ASSERT_TRUE(center->registerHotKeyWithKeyCode(kM, kCommandShift, toggler.get(), "toggle"));
    EXPECT_FALSE(center->registerHotKeyWithKeyCode(kM, kCommandShift, toggler.get(), "toggle"));
    ASSERT_EQ(vm.desktop().hotKeys().size(), 1u);
    EXPECT_EQ(vm.desktop().hotKeys()[0].flags, kCommandShift);

    EXPECT_TRUE(vm.desktop().pressHotKey(kM, kCommandShift));
    EXPECT_EQ(toggler->toggles, 0);  // nothing on the press
    EXPECT_TRUE(vm.desktop().releaseHotKey(kM, kCommandShift));
    EXPECT_EQ(toggler->toggles, 1);
    // The action re-registered the key: it still works, once per release.
    vm.desktop().pressHotKey(kM, kCommandShift);
    vm.desktop().releaseHotKey(kM, kCommandShift);
    EXPECT_EQ(toggler->toggles, 2);
    EXPECT_EQ(center->registeredHotKeys().size(), 1u);

    // Other flags are another combination.
    EXPECT_FALSE(vm.desktop().releaseHotKey(kM, 0x100000));
    EXPECT_EQ(toggler->toggles, 2);

    center->unregisterAllHotKeys();
    EXPECT_TRUE(vm.desktop().hotKeys().empty());
    EXPECT_FALSE(vm.desktop().releaseHotKey(kM, kCommandShift));
    EXPECT_EQ(toggler->toggles, 2);
    EXPECT_TRUE(center->registerHotKeyWithKeyCode(kM, kCommandShift, toggler.get(), "toggle"));

    auto events = vm.events().ofKind("hotkey");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front()["keyCode"], kM);
    EXPECT_EQ(events.front()["flags"], kCommandShift);
    EXPECT_EQ(events.front()["registered"], true);
    EXPECT_EQ(events[1]["registered"], false);

    // A target that went away is not called.
    toggler.reset();
    EXPECT_TRUE(vm.desktop().releaseHotKey(kM, kCommandShift));
    center->unregisterAllHotKeys();
}
