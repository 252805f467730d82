// When the keyboard panel shows: the start-up rule, the hot key and the menu item, the screen saver,
// the screen lock, the login window, the transparency setting, the pane's reset and quitting.
#include "tests/agent/controller/AgentFixture.h"

#include "agent/AgentStartup.h"
#include "agent/ZNTProcessManager.h"
#include "platform/carbon/HotKeyCenter.h"
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/coregraphics/CGWindowLevel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"

namespace {

// Puts the agent through desktop events and checks whether its panel is visible, is the key window
// and sits at the maximum level, and which modifier releases it posts. A test typically calls
// launchShown(), latches a modifier, drains the recorded posts, triggers one event and then
// compares the panel and the new posts. Work queued by an event runs when the clock advances, even
// by zero, so that step comes before the checks. Tests in which the agent quits pass the last
// action to endAgent() and compare the lines it returns.
const long kMaximumLevel = CGWindowLevelForKey(kCGMaximumWindowLevelKey);

class Visibility : public AgentTest {
protected:
    // Takes all three conditions together; a failure prints each value, so the one that broke is
    // visible.
    testing::AssertionResult shownAsKey() const {
        if (panel->isVisible() && panel->isKeyWindow() && panel->level() == kMaximumLevel)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "visible " << panel->isVisible() << " key " << panel->isKeyWindow()
                                           << " level " << panel->level();
    }
    // The command key's latch as its key leaves it, also while the panel is hidden.
    void latchCommand() {
        delegate->keyboardController->hidDevice()->setCmdState(true);
        // Drained so that a later takePosts() holds only what the step under test posted.
        takePosts();
    }
    // The agent runs shown, with another application in front.
    void launchShown() {
        // The marker decides the start-up rule, so it is written before the launch: 0 shows the
        // panel, 1 keeps it hidden.
        setMarker("0\n");
        launchAndShow();
        ASSERT_TRUE(panel->isVisible());
        // With TextEdit in front, a test can tell whether showing the panel took the focus from
        // it.
        bringToFront("TextEdit");
        useShippedKeyboard();
    }
    void postSystem(const std::string& name) {
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, std::nullopt);
        // No time passes, but the posted notification gets its turn before the caller checks
        // anything.
        Clock::shared().advance(0);
    }
    static std::optional<std::string> lastProcessName() { return ZNTProcessManager::manager()->lastProcessName(); }
};

// The transparency travels from the pane's process over a session bus of the test's own.
class VisibilityOnABus : public Visibility {
protected:
    PrivateBus bus;  // before anything in this process reaches the distributed centre
};

}  // namespace

TEST_F(Visibility, ShownAtStartTheKeyboardAppearsOneSecondLaterWithoutTakingTheFocus) {
    setMarker("0\n");
    bringToFront("TextEdit");
    launch();
    settle();
    EXPECT_EQ(delegate->keyboardHiddenAtStartItem->state(), 0);
    // The two steps bracket the delay: still hidden 0.01 s before it ends, shown once the
    // remaining 0.01 s has passed.
    Clock::shared().advance(kStartupShowDelay - 0.01);
    EXPECT_FALSE(panel->isVisible());
    Clock::shared().advance(0.01);
    EXPECT_TRUE(panel->isVisible());
    // Unlike a toggle, which makes the panel key, the start-up only orders it in.
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_EQ(panel->level(), kMaximumLevel);
    EXPECT_EQ(vm.desktop().frontApplication(), "TextEdit");
}

TEST_F(Visibility, HiddenAtStartTheKeyboardStaysHidden) {
    setMarker("1\n");
    launch();
    settle();
    EXPECT_EQ(delegate->keyboardHiddenAtStartItem->state(), 1);
    // Well past the one-second start-up delay, so the panel is not merely late.
    Clock::shared().advance(5);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Visibility, TheHotKeyTogglesOnReleaseReleasingTheLatchesFirst) {
    launchShown();
    // Each pass starts from what the last one left: shown, hidden by the first release, shown by
    // the second, hidden by the third.
    for (bool shownBefore : {true, false, true}) {
        SCOPED_TRACE(shownBefore ? "shown before" : "hidden before");
        // Latched anew in each pass, because the toggle before it released the latch.
        latchCommand();
        ASSERT_TRUE(vm.desktop().pressHotKey(kM, kCommandShift));
        Clock::shared().advance(0);
        EXPECT_EQ(panel->isVisible(), shownBefore) << "the press does nothing yet";
        ASSERT_TRUE(vm.desktop().releaseHotKey(kM, kCommandShift));
        Clock::shared().advance(0);
        if (shownBefore) {
            EXPECT_FALSE(panel->isVisible());
        } else {
            EXPECT_TRUE(shownAsKey());
        }
        EXPECT_EQ(vm.desktop().frontApplication(), "TextEdit");
        // Released before the toggle: one flags-changed event with nothing latched.
        EXPECT_EQ(takePosts(), std::vector<std::string>{post(kFlagsChanged, kCommandCode, 0)});
        // The action changed the registry from inside its own dispatch; the key is held again.
        EXPECT_TRUE(delegate->hotkeyCenter->hasRegisteredHotKeyWithKeyCode(kM, kCommandShift));
        // A count of one shows that registering the key again left no duplicate.
        EXPECT_EQ(vm.desktop().hotKeys().size(), 1u);
    }
}

TEST_F(Visibility, TheMenuItemTogglesAndLeavesTheLatchesAlone) {
    launchShown();
    tap(55);
    // Drops the event of latching shift, so the empty list below means that neither toggle
    // released it.
    takePosts();
    int toggled = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        "QVKeyboardWindowToggled", nullptr, [&](NSNotification*) { ++toggled; });
    choose("Show/hide keyboard");
    EXPECT_FALSE(panel->isVisible());
    choose("Show/hide keyboard");
    EXPECT_TRUE(shownAsKey());
    EXPECT_EQ(vm.desktop().frontApplication(), "TextEdit");
    EXPECT_EQ(toggled, 2);
    EXPECT_TRUE(takePosts().empty());
    // The block refers to the local counter, so it must be gone before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(Visibility, TheScreenSaverHidesThePanelAndItsEndBringsItBack) {
    launchShown();
    tap(55);  // shift latched
    takePosts();
    vm.desktop().startScreenSaver();
    Clock::shared().advance(0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->screensaverActive);
    // Gone without the user asking: the latch goes with it, once.
    EXPECT_EQ(takePosts(), std::vector<std::string>{post(kFlagsChanged, kShiftCode, 0)});

    // The early notice already shows the panel, but the screen saver still counts as active until
    // it has really stopped.
    postSystem("com.apple.screensaver.willstop");
    EXPECT_TRUE(shownAsKey());
    EXPECT_TRUE(delegate->screensaverActive);
    // Hidden again, so that the panel seen after the stop was brought back by the stop itself and
    // not by the early notice.
    panel->orderOut(nullptr);

    vm.desktop().stopScreenSaver();
    Clock::shared().advance(0);
    EXPECT_TRUE(shownAsKey());
    EXPECT_FALSE(delegate->screensaverActive);
}

TEST_F(Visibility, AHiddenPanelStaysHiddenThroughTheScreenSaverStartAndShowsAtItsEnd) {
    launchShown();
    // Hidden by choice this time; the end of the screen saver shows the panel all the same.
    choose("Show/hide keyboard");
    ASSERT_FALSE(panel->isVisible());
    vm.desktop().startScreenSaver();
    Clock::shared().advance(0);
    EXPECT_FALSE(panel->isVisible());
    vm.desktop().stopScreenSaver();
    Clock::shared().advance(0);
    EXPECT_TRUE(shownAsKey());
}

TEST_F(Visibility, TheScreenSaverEngineInFrontHidesThePanelAndReleasesTheLatches) {
    launchShown();
    latchCommand();
    // Here the change of front application alone hides the panel; no screen saver start is sent.
    bringToFront("ScreenSaverEngine");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(takePosts(), std::vector<std::string>{post(kFlagsChanged, kCommandCode, 0)});
    // The engine is not recorded, so the application before it remains the last one.
    EXPECT_EQ(lastProcessName(), "TextEdit");
}

TEST_F(Visibility, LockingLeavesThePanelAloneAndUnlockingShowsIt) {
    launchShown();
    for (bool visible : {true, false}) {
        // The unlock of the first pass left the panel shown, so the second pass has to hide it.
        if (!visible) panel->orderOut(nullptr);
        vm.desktop().lock();
        Clock::shared().advance(0);
        EXPECT_TRUE(delegate->screenLocked);
        EXPECT_EQ(panel->isVisible(), visible);
        vm.desktop().unlock();
        Clock::shared().advance(0);
        EXPECT_FALSE(delegate->screenLocked);
        EXPECT_TRUE(shownAsKey());
    }
}

TEST_F(Visibility, TheLoginWindowInFrontShowsThePanel) {
    launchShown();
    struct Case {
        const char* name;
        bool locked;
        bool visibleBefore;
        bool key;        // made the key window
        bool released;   // went through the hot key's toggle
    };
    // While locked, the panel is only ordered in: not key, latch kept, no post. Unlocked, it goes
    // through the toggle, which releases shift with one post. The last case shows that a visible
    // panel that is not key is brought forward, not hidden.
    const Case cases[] = {
        {"locked", true, false, false, false},
        {"unlocked, hidden", false, false, true, true},
        {"unlocked, shown but not key", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the login window out of front, so that bringing it back below is a fresh
        // activation.
        bringToFront("TextEdit");
        tap(55);
        takePosts();
        panel->orderOut(nullptr);
        // Ordering the panel front makes it visible without making it key.
        if (c.visibleBefore) panel->orderFront(nullptr);
        if (c.locked) vm.desktop().lock();
        Clock::shared().advance(0);

        bringToFront("loginwindow");
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->isKeyWindow(), c.key);
        EXPECT_EQ(panel->level(), kMaximumLevel);
        EXPECT_EQ(lastProcessName(), "loginwindow");
        EXPECT_EQ(takePosts().size(), c.released ? 1u : 0u);

        // The locked case keeps shift latched; without this the next tap would meet a key already
        // latched.
        delegate->keyboardController->unsetKeys();
        vm.desktop().unlock();  // shows the panel for the next case
        Clock::shared().advance(0);
        takePosts();
    }
}

TEST_F(Visibility, TheTrackerRecordsTheFrontApplicationExceptItselfAndDuringAnUnlockedScreenSaver) {
    launchShown();
    EXPECT_EQ(lastProcessName(), "TextEdit");
    bringToFront("Clavora");
    EXPECT_EQ(lastProcessName(), "TextEdit");
    bringToFront("Pre\xffview");  // not UTF-8
    // An unreadable name replaces the old one with nothing; TextEdit does not linger.
    EXPECT_EQ(lastProcessName(), std::nullopt);

    int notices = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        "QVLoginWindowActivated", nullptr, [&](NSNotification*) { ++notices; });
    // Set directly, so only the tracker's own test of the flag is at work and no screen saver
    // event moves the panel.
    delegate->screensaverActive = true;
    bringToFront("Desktop");
    bringToFront("loginwindow");
    EXPECT_EQ(lastProcessName(), std::nullopt);
    EXPECT_EQ(notices, 0);
    // Locked as well: the login window counts again.
    delegate->screenLocked = true;
    // The login window is still in front from the step before, so another application has to come
    // between.
    bringToFront("Desktop");
    bringToFront("loginwindow");
    EXPECT_EQ(lastProcessName(), "loginwindow");
    EXPECT_EQ(notices, 1);
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(VisibilityOnABus, TheOpacityFollowsTheTransparencySetFromAnotherProcess) {
    launchAndShow();
    EXPECT_EQ(panel->alphaValue(), 1.0);  // no transparency set: fully opaque
    // Written before the notice is posted, since the notice carries no value and the agent has to
    // find the new one in the preferences.
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyboardTransparancy",
                          "-float", "0.25"})
                  .status,
              0);
    ASSERT_EQ(runProgram({programPath("quorva-notify"), "post", "com.quorva.quorprefs.keyboard.window.dims"}).status, 0);
    // The notice crosses a real process boundary, so this waits on the run loop. Opacity is 1 -
    // 0.25 = 0.75, exact in binary, so == is enough.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return panel->alphaValue() == 0.75; })) << panel->alphaValue();
}

TEST_F(Visibility, TheResetShowsTheStandardKeyboardAtItsStartUpFrameAndQuitsReleasingTheLatches) {
    launchShown();
    // Read before the panel is moved; the reset has to return to this frame.
    const NSRect start = panel->frame();
    // From here on layout, latch, frame, opacity and visibility are all disturbed, so each line
    // expected at the end proves that the reset restored something.
    choose("Function keys");
    delegate->keyboardController->hidDevice()->setShiftState(true);  // as the shift key leaves it
    panel->setFrame({{10, 20}, {600, 260}}, true);
    panel->setAlphaValue(0.3);
    panel->orderOut(nullptr);
    auto ended = endAgent([&] {
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName(
            "com.quorva.quorprefs.keyboard.window.reset", std::nullopt);
        // The condition is never true: the loop just runs, for at most 5 seconds, until the reset
        // quits the agent from inside it.
        RunLoop::main().runUntil([] { return false; }, 5);
    });
    char frame[80];
    std::snprintf(frame, sizeof frame, "frame %g %g %g %g", start.origin.x, start.origin.y, start.size.width,
                  start.size.height);
    // Four lines of panel state come first, then the posts made while quitting.
    EXPECT_EQ(ended, (std::vector<std::string>{frame, "alpha 1", "visible 1 key 1 level " + std::to_string(kMaximumLevel),
                                               "layout 0", post(kFlagsChanged, kShiftCode, 0)}));
}

TEST_F(Visibility, AResetAfterAHiddenStartTakesTheAllZeroFrameAndQuits) {
    setMarker("1\n");
    launchAndShow();
    ASSERT_FALSE(panel->isVisible());
    auto ended = endAgent([&] { delegate->resetWindowPosition(nullptr); });
    // Guards the access to the first line below.
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended[0], "frame 0 0 0 0");
}

TEST_F(Visibility, QuittingAndSIGTERMReleaseTheLatches) {
    launchShown();
    // Latches command, then shift on top of it.
    tap(70);
    tap(55);
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"Quit", [&] { choose("Quit"); }},
        {"SIGTERM", [] { HandleSIGTERMFromRunLoop(nullptr, 0, nullptr); }},
    };
    // The latches are set only once, yet both endings must report releasing them.
    for (const auto& [name, ending] : endings) {
        SCOPED_TRACE(name);
        auto ended = endAgent(ending);
        // Four lines of state and two releases.
        ASSERT_EQ(ended.size(), 6u);
        // Shift goes first, while the command flag is still set; then command goes, leaving no
        // flags.
        EXPECT_EQ(std::vector<std::string>(ended.begin() + 4, ended.end()),
                  (std::vector<std::string>{post(kFlagsChanged, kShiftCode, kCommandFlag),
                                            post(kFlagsChanged, kCommandCode, 0)}));
    }
}
