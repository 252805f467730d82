#pragma once
// A visible keyboard panel whose controller has two layout containers of real toggle and push
// key buttons, as the keyboard's interface description lays them out: the standard layout holds
// every tag (and an out-of-range 78 and -1), the function layout the top row and every modifier
// again, so modifier tags sit in both. The function container comes first in subview order, so a
// lookup by tag meets the hidden layout's button first. Settings live in a temporary home.
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPanel.h"
#include "platform/foundation/Clock.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/PostedHIDEvents.h"
#include "tests/support/ScopedPointerLocation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KeyboardTest : public testing::Test {
protected:
    KeyboardTest();
    ~KeyboardTest() override;

    // A fresh HID poster for the controller (after the test changed the HID service).
    void replaceHIDDevice();

    // Taps the key as a user would (the toggle flips, then the action): the button of the
    // layout that is shown.
    void tap(long tag);
    NSButton* button(long tag, bool inFunctionLayout = false) const;
    // Shows the function layout instead of the standard one (or back).
    void showFunctionLayout(bool shown);

    // The posts and "QVModifierKeyPressed" states since the last look.
    std::vector<std::string> takePosts();
    std::vector<int64_t> takeNotifiedStates();
    // The tags whose buttons are on, sorted; fails the test when two buttons of one tag disagree.
    std::vector<long> tagsOn() const;
    std::vector<std::string> expected(const std::vector<ExpectedPost>& posts) const {
        return describe(posts, mouse);
    }

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    VirtualMachine& vm = VirtualMachine::shared();
    ScopedPointerLocation pointer{{412.9, 87.2}};
    const IOGPoint mouse{412, 87};  // truncated toward zero
    std::shared_ptr<NSPanel> panel;
    std::shared_ptr<QV_KeyboardViewController> controller;
    std::shared_ptr<NSView> standardLayout;
    std::shared_ptr<NSView> functionLayout;
    std::vector<std::shared_ptr<NSButton>> buttons;

private:
    std::shared_ptr<NSObject> observer_;
    std::vector<int64_t> notified_;
};

inline constexpr uint32_t kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000,
                          kFn = 0x800000;
// Virtual key codes of the modifiers' flags-changed events.
inline constexpr uint16_t kShiftCode = 56, kControlCode = 59, kOptionCode = 58, kCommandCode = 55, kFnCode = 63;
