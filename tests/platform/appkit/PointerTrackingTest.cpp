// A press, a hold and a release on a button, as a user's pointer gives them, on virtual time.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/UIAutomation.h"

#include <gtest/gtest.h>

namespace {

// Drives one button through UIAutomation and compares the times its action arrived, on the shared
// clock, with the times expected. The button sits in a container inside the window's content view,
// so a test can hide, remove or order out what lies above it while the press is still held.
// Nothing repeats unless the test advances the clock between press and release. The table-driven
// tests call SetUp again for each row, which replaces the window, views and counter and takes a
// new start time.
class PointerTracking : public testing::Test {
public:
    void SetUp() override {
        ActionCounter::registerClass();
        counter = std::make_shared<ActionCounter>();
        window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 200, 100), NSTitledWindowMask, NSBackingStoreBuffered, false);
        container = std::make_shared<NSView>(NSMakeRect(10, 10, 180, 80));
        button = std::make_shared<NSButton>(NSMakeRect(20, 20, 60, 40));
        button->setTarget(counter);
        button->setAction("act:");
        container->addSubview(button);
        window->contentView()->addSubview(container);
        window->orderFront(nullptr);
        // The clock is shared and SetUp does not set it back, so each case measures from its own
        // start.
        start = Clock::shared().now();
    }

    // Gives the times as seconds since SetUp: with a start of 5.3, an action recorded at 5.8 comes
    // out as 0.5.
    std::vector<double> actionTimes() const {
        std::vector<double> times;
        for (const auto& call : counter->calls) times.push_back(call.time - start);
        return times;
    }

    // Public because the endings below reach these through a PointerTracking reference, which C++
    // would refuse a derived test class if they were protected.
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSView> container;
    std::shared_ptr<NSButton> button;
    std::shared_ptr<ActionCounter> counter;
    double start = 0;
};

struct TrackingCase {
    const char* name;
    NSButtonType type;
    bool continuous;
    bool enabled;
    double hold;
    bool releaseInside;
    // Seconds after the press, one per expected action; an empty list means that the action must
    // not be sent.
    std::vector<double> actionTimes;
    long stateAtAction;  // the button's state when its action arrived
    long stateAfter;
};

// Delay 0.5 s, interval 0.1 s for the continuous kinds.
const TrackingCase kCases[] = {
    {"push acts on release inside", NSMomentaryPushInButton, false, true, 0.3, true, {0.3}, 0, 0},
    {"push released outside does nothing", NSMomentaryPushInButton, false, true, 0.3, false, {}, 0, 0},
    {"toggle flips before its action", NSPushOnPushOffButton, false, true, 0.1, true, {0.1}, 1, 1},
    {"toggle released outside keeps its state", NSPushOnPushOffButton, false, true, 0.1, false, {}, 0, 0},
    {"check box flips like a toggle", NSSwitchButton, false, true, 0.0, true, {0.0}, 1, 1},
    {"continuous tap acts exactly once", NSMomentaryPushInButton, true, true, 0.0, true, {0.0}, 0, 0},
    {"continuous hold repeats after the delay at the interval", NSMomentaryPushInButton, true, true, 0.75, true,
     {0.0, 0.5, 0.6, 0.7}, 0, 0},
    {"continuous release outside adds nothing", NSMomentaryPushInButton, true, true, 0.55, false, {0.0, 0.5}, 0, 0},
    {"disabled push does nothing", NSMomentaryPushInButton, false, false, 0.3, true, {}, 0, 0},
    {"disabled continuous does nothing", NSMomentaryPushInButton, true, false, 0.75, true, {}, 0, 0},
    {"disabled toggle keeps its state", NSPushOnPushOffButton, false, false, 0.1, true, {}, 0, 0},
};

TEST_F(PointerTracking, ButtonKindsActAsAUsersPressHoldAndReleaseGiveIt) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new button for each row, so that neither a toggle's state nor a count carries over
        // from the row before.
        SetUp();
        button->setButtonType(c.type);
        button->setContinuous(c.continuous);
        button->setPeriodicDelay(0.5f, 0.1f);
        button->setEnabled(c.enabled);

        ASSERT_EQ(UIAutomation::press({button}), "");
        // A press on a disabled button is still answered with an empty string; the missing
        // highlight shows that the button did not take it.
        EXPECT_EQ(button->isHighlighted(), c.enabled);
        Clock::shared().advance(c.hold);
        ASSERT_EQ(UIAutomation::release(c.releaseInside), "");
        // Time for stray repeats to show: a timer left running at 0.1 s would add about fifty
        // actions here.
        Clock::shared().advance(5);

        // Fatal on a mismatch, because the loop below indexes the recorded times by the expected
        // ones.
        ASSERT_EQ(actionTimes().size(), c.actionTimes.size());
        for (size_t i = 0; i < c.actionTimes.size(); ++i) EXPECT_NEAR(actionTimes()[i], c.actionTimes[i], 1e-6) << i;
        for (const auto& call : counter->calls) {
            EXPECT_EQ(call.sender, button.get());
            // A toggle's action must already see the new state, hence 1 for the toggle rows and 0
            // for the push buttons.
            EXPECT_EQ(call.senderState, c.stateAtAction);
        }
        EXPECT_EQ(button->state(), c.stateAfter);
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(button->isTracking());
    }
}

// Ways a hold ends without a release: nothing repeats unseen afterwards, and the later release
// sends nothing.
TEST_F(PointerTracking, AHoldEndsWhenTheControlCanNoLongerBeSeenOrUsed) {
    const std::pair<const char*, std::function<void(PointerTracking&)>> endings[] = {
        {"window ordered out", [](PointerTracking& t) { t.window->orderOut(nullptr); }},
        {"container hidden", [](PointerTracking& t) { t.container->setHidden(true); }},
        {"button disabled", [](PointerTracking& t) { t.button->setEnabled(false); }},
        {"button removed", [](PointerTracking& t) { t.button->removeFromSuperview(); }},
        {"window closed", [](PointerTracking& t) { t.window->close(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        SetUp();
        button->setContinuous(true);
        button->setPeriodicDelay(0.5f, 0.1f);
        ASSERT_EQ(UIAutomation::press({button}), "");
        // Far enough for two actions, one at the press and one at 0.5; the next would be due at
        // 0.6.
        Clock::shared().advance(0.55);
        end(*this);
        Clock::shared().advance(10);
        // The answer is not checked, since the hold is already over; what matters is that the
        // count below stays at two.
        UIAutomation::release(true);
        EXPECT_EQ(actionTimes().size(), 2u);
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(button->isTracking());
    }
}

TEST_F(PointerTracking, AContinuousButtonRepeatsOnlyWhileThePointerIsOverIt) {
    button->setContinuous(true);
    button->setPeriodicDelay(0.5f, 0.1f);
    UIAutomation::press({button});
    Clock::shared().advance(0.45);
    // The pointer leaves before the first tick is due, and the highlight goes with it while the
    // hold itself goes on.
    UIAutomation::drag(false);
    EXPECT_FALSE(button->isHighlighted());
    Clock::shared().advance(0.3);  // 0.75: the ticks at 0.5, 0.6 and 0.7 pass outside
    UIAutomation::drag(true);
    EXPECT_TRUE(button->isHighlighted());
    Clock::shared().advance(0.1);  // 0.85: the tick at 0.8 acts
    UIAutomation::release(true);
    // The press and the tick at 0.8. Coming back does not restart the delay, which would have put
    // the next action 0.5 s after the return.
    ASSERT_EQ(actionTimes().size(), 2u);
    EXPECT_NEAR(actionTimes()[1], 0.8, 1e-6);
}

TEST_F(PointerTracking, AHiddenControlOrOneInAHiddenWindowCannotBePressed) {
    window->orderOut(nullptr);
    EXPECT_NE(UIAutomation::press({button}), "");
    // The window is shown again first, so that the second refusal can only come from the hidden
    // container.
    window->orderFront(nullptr);
    container->setHidden(true);
    EXPECT_NE(UIAutomation::press({button}), "");
    EXPECT_EQ(counter->count(), 0u);
}

TEST_F(PointerTracking, ATimingChangeDuringAHoldAppliesToTheNextPress) {
    button->setContinuous(true);
    button->setPeriodicDelay(0.5f, 0.1f);
    UIAutomation::press({button});
    // The running hold keeps 0.5 and 0.1: it still acts at 0.5, where the new delay would leave
    // the count at one.
    button->setPeriodicDelay(60, 60);
    Clock::shared().advance(0.55);
    UIAutomation::release(true);
    EXPECT_EQ(counter->count(), 2u);

    UIAutomation::press({button});
    // The new press acts at once, and 59 s is still short of the 60 s delay, so it adds exactly
    // one action.
    Clock::shared().advance(59);
    UIAutomation::release(true);
    EXPECT_EQ(counter->count(), 3u);
}

}  // namespace
