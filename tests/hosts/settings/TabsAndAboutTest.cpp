// The pane's tabs, the tab requests that select them from another process, and the About tab.
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PreferencePaneHost.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/hosts/settings/PaneHostFixture.h"
#include "tests/support/PrivateBus.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kGoToTab = "com.quorva.quorprefs.gototab";

class Tabs : public PaneHost {
protected:
    PrivateBus bus;

    // A tab request from another process, as the agent posts it.
    void requestTabFromOutside(int value) {
        ProgramResult post = runProgram({programPath("quorva-notify"), "post", kGoToTab, "value=int:" + std::to_string(value)});
        ASSERT_EQ(post.status, 0) << post.err;
    }
    bool selects(long index) {
        return RunLoop::main().runUntil([&] { return tabView()->indexOfSelectedTabViewItem() == index; });
    }
};

TEST_F(Tabs, HoldKeyboardDisplaySystemAndAboutInTheOrderOfTheAgentsTags) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    NSTabView* tabs = tabView();
    ASSERT_EQ(tabs->numberOfTabViewItems(), 4);
    const char* views[] = {"KeyboardPrefPaneView", "DisplayPrefPaneView", "SystemPrefPaneView", "AboutPrefPaneView"};
    const char* labels[] = {"Keyboard", "Display", "System", "About"};
    for (long i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabViewItemAtIndex(i)->label(), labels[i]);
        EXPECT_EQ(tabs->tabViewItemAtIndex(i)->view()->className(), views[i]);
    }
    EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), kKeyboardTab);
}

TEST_F(Tabs, ARequestFromAnotherProcessSelectsAndRefreshesItsTab) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    requestTabFromOutside(kAboutTab);
    ASSERT_TRUE(selects(kAboutTab));
    EXPECT_EQ(outlet<NSTextField>("textField")->stringValue(), "Quorva System Software version 2.1");

    storeSetting({"-float", "4"}, "KeyRepeatDelay");
    requestTabFromOutside(kKeyboardTab);
    ASSERT_TRUE(selects(kKeyboardTab));
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 4.0f);  // refreshed as it became visible
}

TEST_F(Tabs, ShowingThePaneAgainRefreshesTheSelectedTab) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    storeSetting({"-float", "4"}, "KeyRepeatDelay");
    ASSERT_NE(showQuorvaPane(), nullptr);
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 4.0f);
}

TEST_F(Tabs, RequestsThatNameNoTabAreIgnoredAndTheMissingIndexIsTheFirstTab) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    clickTab(kAboutTab);
    // Had any of them selected the Keyboard tab (2^32 narrowed to 0), its refresh would show this.
    storeSetting({"-float", "4"}, "KeyRepeatDelay");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Value ignored[] = {
        Value(4),        Value(-1),       Value(int64_t(1) << 32), Value((int64_t(1) << 32) + 1),  // never narrowed
        Value(nan),      Value(inf),      Value(-inf),             Value(1e300),
        Value("2"),      Value(Value::Array{Value(2)}),            Value(Value::Dictionary{{"value", Value(2)}}),
        Value(Value::Data{2}),
    };
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    for (const Value& value : ignored) center->postNotificationName(kGoToTab, std::nullopt, Value::Dictionary{{"value", value}});
    // Delivered in order: once the last request is served, every earlier one was.
    center->postNotificationName(kGoToTab, std::nullopt, Value::Dictionary{{"value", Value(2.9)}});
    ASSERT_TRUE(selects(kSystemTab));  // a real is taken toward zero
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 1.0f);

    center->postNotificationName(kGoToTab, std::nullopt, Value::Dictionary{{"other", Value(3)}});
    ASSERT_TRUE(selects(kKeyboardTab));
    clickTab(kDisplayTab);
    center->postNotificationName(kGoToTab, std::nullopt);
    ASSERT_TRUE(selects(kKeyboardTab));
    EXPECT_TRUE(PreferencePaneHost::shared().window().isVisible());
}

TEST_F(Tabs, TheAboutTabOpensTheSupportDownloadsPage) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    clickTab(kAboutTab);
    ASSERT_EQ(UIAutomation::click(titled("Support Downloads")), "");
    auto opened = VirtualMachine::shared().workspace().urlsOpened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with("https://")) << opened[0];
    EXPECT_TRUE(opened[0].ends_with("/support/downloads")) << opened[0];
}

}  // namespace
