// The keyboard following the text focus (AutoShowOnTextFocus) on the virtual machine: the policy
// as a table of steps, what a show leaves alone (the focus, the latches), the panel moving off the
// field, and the setting turned on and off while the agent runs.
#include "tests/agent/controller/AgentFixture.h"

#include "platform/appkit/NSScreen.h"
#include "platform/appkit/TextFocus.h"
#include "platform/coregraphics/CGWindowLevel.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/Clock.h"
#include "shared/settings/SettingsDomain.h"

#include <string>
#include <vector>

namespace {

// The two fields span 600 to 624 and 650 to 674 vertically, so they do not overlap and a move from
// one to the other is a real change of frame.
const NSRect kField = NSMakeRect(100, 600, 300, 24);
const NSRect kOtherField = NSMakeRect(100, 650, 300, 24);

class AutoShow : public AgentTest {
protected:
    // The agent runs with the setting as given and TextEdit in front; the panel, shown at start,
    // is hidden with the hot key, as a user who put it away would leave it.
    void launchHidden(bool autoShow) {
        // Stored before the launch, so the agent finds it when it starts. With false nothing is
        // written, and the agent runs on the setting's default.
        if (autoShow) setAutoShow(1);
        setMarker("0\n");
        launchAndShow();
        bringToFront("TextEdit");
        useShippedKeyboard();
        // The hot key toggles, so this hides the panel only because launchAndShow() has left it
        // visible. The assertion below catches a launch that did not show it.
        hotKey();
        ASSERT_FALSE(panel->isVisible());
    }
    // Stores and synchronises without an announcement, which is enough before a launch. A test
    // that changes the setting under a running agent uses writeChangedSetting instead.
    static void setAutoShow(int on) {
        CFPreferencesSetAppValue(quorprefs::kAutoShowOnTextFocus, Value(on), quorprefs::kDomain);
        CFPreferencesAppSynchronize(quorprefs::kDomain);
    }
    // Without a frame the desktop reports the focus but not where the field is, which suits tests
    // that do not look at the panel's position.
    void focus(bool editable, std::optional<NSRect> frame = std::nullopt) {
        ASSERT_TRUE(vm.desktop().setTextFocus({editable, frame}));
        Clock::shared().advance(0);
    }
};

enum class Step { Field, OtherField, NoText, Wait, HotKey, SaverStarts, SaverStops, Lock, Unlock, LoginWindow, TextEdit };

// One step and whether the panel is visible once that step has been handled. The expectation is
// absolute, not a change from the step before.
struct Move {
    Step step;
    bool shownAfter;
    double seconds = 0;  // for Wait
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Scenario {
    const char* name;
    bool autoShow;
    std::vector<Move> moves;
};

// Lets the test framework print a parameter by its name instead of as raw bytes. It has to stand
// in the namespace of Scenario to be found.
std::ostream& operator<<(std::ostream& out, const Scenario& s) { return out << s.name; }

const double kDelay = kAutoHideDelay;

// In the second scenario the focus leaves at 0, the panel is still up at kDelay - 0.01 and gone
// 0.01 later. Waits of 1 second that expect a visible panel show that a hide was dropped only
// while kAutoHideDelay is no longer than that. Under the lock, text losing the focus starts no
// hide that survives the unlocking: it takes a new Field and NoText before the delay counts again.
const Scenario kScenarios[] = {
    {"SettingOffNothingFollowsTheTextFocus", false,
     {{Step::Field, false}, {Step::Wait, false, 1}, {Step::HotKey, true}, {Step::NoText, true}, {Step::Wait, true, 1}}},
    {"TextTakingTheFocusShowsAndItsLeavingHidesAfterTheDelay", true,
     {{Step::Field, true},
      {Step::NoText, true},
      {Step::Wait, true, kDelay - 0.01},
      {Step::Wait, false, 0.01},
      {Step::Field, true}}},
    {"MovingBetweenTwoFieldsKeepsItShown", true,
     {{Step::Field, true},
      {Step::NoText, true},
      {Step::Wait, true, kDelay / 2},
      {Step::OtherField, true},
      {Step::Wait, true, 1},
      {Step::Field, true},
      {Step::Wait, true, 1}}},
    {"TheHotKeyStillHidesItWhileTextHasTheFocus", true,
     {{Step::Field, true}, {Step::HotKey, false}, {Step::Wait, false, 1}, {Step::NoText, false}, {Step::Field, true}}},
    {"AShowByTheHotKeyEndsAPendingHide", true,
     {{Step::Field, true}, {Step::NoText, true}, {Step::HotKey, false}, {Step::HotKey, true}, {Step::Wait, true, 1}}},
    {"TheScreenSaverWins", true,
     {{Step::Field, true},
      {Step::NoText, true},
      {Step::SaverStarts, false},
      {Step::Field, false},
      {Step::Wait, false, 1},
      {Step::SaverStops, true},
      {Step::NoText, true},
      {Step::Wait, false, kDelay}}},
    {"TheLockedScreenWins", true,
     {{Step::Lock, false},
      {Step::Field, false},
      {Step::Unlock, true},
      {Step::Lock, true},
      {Step::NoText, true},
      {Step::Wait, true, 1},
      {Step::Unlock, true},
      {Step::Field, true},
      {Step::NoText, true},
      {Step::Wait, false, kDelay}}},
    {"TheLoginWindowsRulesWin", true,
     {{Step::Field, true},
      {Step::NoText, true},
      {Step::LoginWindow, true},
      {Step::Wait, true, 1},
      {Step::HotKey, false},
      {Step::Field, false},
      {Step::TextEdit, false},
      {Step::OtherField, true}}},
};

// The first base brings the fixture and launchHidden(), the second brings GetParam(). TEST_P needs
// both in one class.
class AutoShowPolicy : public AutoShow, public testing::WithParamInterface<Scenario> {};

}  // namespace

TEST_P(AutoShowPolicy, FollowsTheTableOfSteps) {
    const Scenario& scenario = GetParam();
    launchHidden(scenario.autoShow);
    for (size_t i = 0; i < scenario.moves.size(); ++i) {
        const Move& move = scenario.moves[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        switch (move.step) {
        case Step::Field: focus(true, kField); break;
        case Step::OtherField: focus(true, kOtherField); break;
        case Step::NoText: focus(false); break;
        case Step::Wait: Clock::shared().advance(move.seconds); break;
        case Step::HotKey: hotKey(); break;
        case Step::SaverStarts: vm.desktop().startScreenSaver(); break;
        case Step::SaverStops: vm.desktop().stopScreenSaver(); break;
        case Step::Lock: vm.desktop().lock(); break;
        case Step::Unlock: vm.desktop().unlock(); break;
        case Step::LoginWindow: bringToFront("loginwindow"); break;
        case Step::TextEdit: bringToFront("TextEdit"); break;
        }
        // The saver and lock steps do not turn the clock themselves, so their notifications are
        // delivered here before the check.
        Clock::shared().advance(0);
        // A mismatch does not stop the loop, so later steps may fail as a consequence. The first
        // step number reported is the one to look at.
        EXPECT_EQ(panel->isVisible(), move.shownAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AutoShowPolicy, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(AutoShow, AShowNeverTakesTheFocusAndAHideReleasesTheLatches) {
    launchHidden(true);
    focus(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_EQ(panel->level(), CGWindowLevelForKey(kCGMaximumWindowLevelKey));
    EXPECT_EQ(vm.desktop().frontApplication(), "TextEdit");

    tap(55);  // shift latched, for the next key
    // Discards the posts of the tap itself, so that the last check sees only what the hide sends:
    // one flags-changed event for shift with no flags left.
    takePosts();
    focus(false);
    Clock::shared().advance(kAutoHideDelay);
    EXPECT_FALSE(panel->isVisible());
    // Gone without the user asking: the latch goes with it.
    EXPECT_EQ(takePosts(), std::vector<std::string>{post(kFlagsChanged, kShiftCode, 0)});
}

// The panel starts at 300 to 560 vertically and 200 to 800 across. For a field at 320 to 344,
// going above moves it up by 44 + gap, while going below would take 240 + gap, so above wins. For
// one at 500 to 524, below costs 60 + gap and above 224 + gap, so below wins. The x position and
// the size stay as they were in every case.
TEST_F(AutoShow, ThePanelMovesOffAFieldItWouldCoverAsLittleAsItTakes) {
    launchHidden(true);
    const NSRect screen = NSScreen::mainScreen()->visibleFrame();
    const NSRect start = NSMakeRect(200, 300, 600, 260);
    const double gap = kTextFieldClearance;
    struct Case {
        const char* name;
        NSRect field;
        double panelY;  // where the panel's bottom edge ends up
    };
    const Case cases[] = {
        {"a field beside the panel", NSMakeRect(850, 400, 200, 24), 300},
        {"a field in the panel's upper half: the panel goes under it", NSMakeRect(300, 500, 200, 24), 500 - gap - 260},
        {"a field in its lower half: above it", NSMakeRect(300, 320, 200, 24), 344 + gap},
        {"a tall field with no room below it: above", NSMakeRect(300, 200, 200, 120), 320 + gap},
        {"a tall field with no room above it: below", NSMakeRect(300, 540, 200, NSMaxY(screen) - 36 - 540),
         540 - gap - 260},
        {"no room on either side: against the edge with more room", NSMakeRect(0, 150, 1280, 600), NSMinY(screen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same frame, since the case before may have moved the panel.
        panel->setFrame(start, true);
        focus(true, c.field);
        EXPECT_EQ(panel->frame(), NSMakeRect(200, c.panelY, 600, 260));
        // Takes the focus away so that the next case is a new arrival of text. No time passes, so
        // the hide this starts does not run out between cases.
        focus(false);
    }
}

TEST_F(AutoShow, TheSettingTakesEffectAtItsNotification) {
    launchHidden(false);
    EXPECT_FALSE(TextFocus::isFollowing());
    // As the Keyboard tab's check box stores it: written, synchronised, announced.
    quorprefs::writeChangedSetting(quorprefs::kAutoShowOnTextFocus, Value(1));
    Clock::shared().advance(0);
    EXPECT_TRUE(TextFocus::isFollowing());
    focus(true);
    EXPECT_TRUE(panel->isVisible());

    focus(false);
    quorprefs::writeChangedSetting(quorprefs::kAutoShowOnTextFocus, Value(0));
    // One advance does two things: it delivers the notification and passes the moment at which the
    // hide started by focus(false) would have been due.
    Clock::shared().advance(1);
    EXPECT_FALSE(TextFocus::isFollowing());
    EXPECT_TRUE(panel->isVisible()) << "the hide pending when the setting went off went with it";
}
