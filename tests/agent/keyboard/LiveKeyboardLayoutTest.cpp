// The shipped keyboard on the live X11 backend against a private X server: after setxkbmap de its
// keys show what they type, in the focused application, plain, shifted and with option; and a long
// press's alternate arrives there as the character itself.
#include "agent/AgentClasses.h"
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/UIAutomation.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LiveDesktopTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

constexpr long kOptionTag = 69;

class LiveKeyboardLayout : public LiveBackendTest {
protected:
    void SetUp() override {
        LiveBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        registerAgentClasses();
        controller = std::make_shared<QV_KeyboardViewController>();
        testing::internal::CaptureStderr();  // the HID poster says whether it found the HID system
        bool made = controller->initWithNibName("QV_KeyboardViewController",
                                                NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Clavora.app"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(made && controller->view());
        panel = std::make_shared<NSPanel>(NSRect{{100, 100}, {900, 390}}, NSBorderlessWindowMask | NSNonactivatingPanelMask,
                                          NSBackingStoreBuffered, false);
        panel->contentView()->addSubview(controller->sharedView());
        panel->orderFront(nullptr);
        RunLoop::main().runUntil([] { return false; }, 0.3);
    }
    void TearDown() override {
        if (panel) panel->orderOut(nullptr);
    }

    QV_KeyboardButton* key(long tag) const {
        for (const auto& view : controller->standardKeyContainerView()->subviews())
            if (view->tag() == tag) return dynamic_cast<QV_KeyboardButton*>(view.get());
        return nullptr;
    }
    // The keys that type a character, in the standard layout's order.
    std::vector<QV_KeyboardButton*> characterKeys() const {
        std::vector<QV_KeyboardButton*> keys;
        for (const auto& view : controller->standardKeyContainerView()->subviews()) {
            auto* button = dynamic_cast<QV_KeyboardButton*>(view.get());
            const KeyMapEntry* entry = button ? keyMapEntry(button->tag()) : nullptr;
            if (entry && entry->kind == KeyKind::Ordinary && button->interfaceTitle().size() == 1 &&
                button->interfaceTitle() != " ")
                keys.push_back(button);
        }
        return keys;
    }
    // A title as text: the ratio sign stands for the colon the layout types.
    static std::string typedBy(const std::string& title) { return title == "∶" ? ":" : title; }

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    std::shared_ptr<QV_KeyboardViewController> controller;
    std::shared_ptr<NSPanel> panel;
};

}  // namespace

TEST_F(LiveKeyboardLayout, UnderSetxkbmapDeEveryCharacterKeyShowsWhatItTypes) {
    ASSERT_EQ(runProgram({"setxkbmap", "-display", x.display(), "de"}).status, 0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return key(34)->title() == "z"; }, 10)) << key(34)->title();
    EXPECT_EQ(key(56)->title(), "y");
    EXPECT_EQ(key(52)->title(), "ö");

    // Every key plain, then every key with shift latched, then a few with option (the third level);
    // dead keys (^ and ´ plain, ` shifted) type nothing by themselves, so they are left out.
    std::string expected;
    for (QV_KeyboardButton* button : characterKeys()) {
        if (button->tag() == 14 || button->tag() == 26) continue;
        expected += typedBy(button->title());
        button->performClick(nullptr);
    }
    for (QV_KeyboardButton* button : characterKeys()) {
        if (button->tag() == 26) continue;
        key(kShiftTag)->performClick(nullptr);
        expected += typedBy(button->title());
        button->performClick(nullptr);
    }
    for (long tag : {29L, 31L, 21L, 22L}) {  // q e 7 8: @ € { [
        key(kOptionTag)->performClick(nullptr);
        expected += key(tag)->title();
        key(tag)->performClick(nullptr);
    }
    EXPECT_TRUE(expected.ends_with("@€{[")) << expected;
    recorder->collectText(expected, 30);
    EXPECT_EQ(recorder->typed(), expected);
}

TEST_F(LiveKeyboardLayout, ALongPressTypesTheAlternateIntoTheFocusedApplication) {
    CFPreferencesSetAppValue("LongPressAlternates", Value(1), "com.quorva.quorprefs");
    CFPreferencesAppSynchronize("com.quorva.quorprefs");
    ASSERT_EQ(UIAutomation::press({sharedFrom<NSView>(key(31))}), "");
    Clock::shared().advance(1.0);
    UILookup eAcute = UIAutomation::findByTitle("é");
    ASSERT_TRUE(eAcute.ok()) << eAcute.error;
    EXPECT_EQ(UIAutomation::releaseOver(eAcute.element), "");
    recorder->collectText("é");
    EXPECT_EQ(recorder->typed(), "é");
    EXPECT_EQ(x.focusedWindow(), recorder->window());
}
