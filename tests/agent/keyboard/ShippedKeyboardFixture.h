#pragma once
// The keyboard as the agent ships it: a controller created from the built bundle's interface
// description "QV_KeyboardViewController" (both layouts, the real key buttons), its view in a
// visible 900 x 390 panel at (100, 100) in the standard layout. Settings live in a temporary home;
// a test that needs settings at load writes them in its constructor. The pointer stays at one place
// so the HID posts' locations are known.
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSPanel.h"
#include "platform/foundation/Value.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/PostedHIDEvents.h"
#include "tests/support/ScopedPointerLocation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ShippedKeyboardTest : public testing::Test {
protected:
    ShippedKeyboardTest();
    void SetUp() override;
    void TearDown() override;

    // The key buttons (direct subviews) of one layout, in subview order.
    std::vector<QV_KeyboardButton*> keys(bool functionLayout = false) const;
    std::vector<QV_KeyboardButton*> allKeys() const;
    // The button with the tag in that layout; fails the test when there is none.
    QV_KeyboardButton* key(long tag, bool functionLayout = false) const;
    // A tap as a user's (toggles flip, then the action) on the key of the layout that shows.
    void tap(long tag);

    // As the agent's main description makes the panel: a clear window whose background view holds
    // the keyboard, so that screenshots show what a user sees.
    void putOnPanelBackground();

    // Stores a setting as another program would: written and synchronised.
    static void writeSetting(std::string_view key, std::optional<Value> value);

    std::vector<std::string> takePosts();
    std::vector<std::string> expected(const std::vector<ExpectedPost>& posts) const { return describe(posts, mouse); }

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    VirtualMachine& vm = VirtualMachine::shared();
    ScopedPointerLocation pointer{{412.9, 87.2}};
    const IOGPoint mouse{412, 87};
    std::shared_ptr<NSPanel> panel;
    std::shared_ptr<QV_KeyboardViewController> controller;
};

inline constexpr long kLayoutKeyTag = 100;
inline constexpr long kCloseButtonTag = 101;
