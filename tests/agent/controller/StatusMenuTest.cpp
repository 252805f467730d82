// The status menu: hidden at start with its background reads and writes, rotation, the pane's tabs.
#include "tests/agent/controller/AgentFixture.h"

#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSScreen.h"
#include "platform/coregraphics/CGDisplay.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSAppleScript.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

class StatusMenu : public AgentTest {
protected:
    long hiddenMark() const { return delegate->keyboardHiddenAtStartItem->state(); }
    // Opens the menu without choosing anything. Opening starts a background read of the marker, so
    // the mark may change only after the caller has let that read finish.
    void openMenu() {
        delegate->statusMenu->open();
        delegate->statusMenu->close();
    }
    // Turns the virtual display directly, not through the agent, and waits until the display
    // functions report the new angle. Clearing the requests afterwards leaves requestedRotation()
    // with just those the menu causes.
    void rotateDisplayTo(double degrees) {
        CGDirectDisplayID display = vm.displays().mainDisplayID();
        vm.displays().setRotation(display, degrees);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return CGDisplayRotation(display) == degrees; }));
        vm.displays().clearProbeRequests();
    }
    // The framebuffer option word of the one rotation request since the last look.
    uint32_t requestedRotation() {
        // The request is made on the background queue, so it may not be there yet when the menu
        // choice returns.
        EXPECT_TRUE(platform::waitForGlobalQueueIdle());
        auto requests = vm.displays().probeRequests();
        EXPECT_EQ(requests.size(), 1u);
        vm.displays().clearProbeRequests();
        // The size check above does not stop the function, so an empty list has to be handled
        // here: calling back() on it would be undefined.
        return requests.empty() ? 0 : requests.back().options;
    }
};

// A scripting target that is not there: every script fails.
class FailingScripts : public ScriptBackend {
public:
    // The backend is global to the process. The object must live just as long as scripts should
    // fail, and its destructor uninstalls it.
    FailingScripts() { ScriptBackend::install(this); }
    ~FailingScripts() override { ScriptBackend::install(nullptr); }
    int runScript(const std::string&, std::optional<std::string>*, std::string* message) override {
        *message = "the application is not running";
        return -600;
    }
};

// The low 16 bits are 0x0400 in all four words, and the upper 16 carry the difference: 0, 0x30,
// 0x60 and 0x50 in order of angle.
constexpr uint32_t kRotate0 = 0x400, kRotate90 = 0x300400, kRotate180 = 0x600400, kRotate270 = 0x500400;

}  // namespace

TEST_F(StatusMenu, TheLayoutItemsAndTheLayoutKeyKeepTheMarksWithTheLayout) {
    launch();
    useShippedKeyboard();
    // Taken after useShippedKeyboard(), which replaces the controller. A reference from before
    // would point at the launched keyboard instead.
    auto& keyboard = *delegate->keyboardController;
    // Gives the layout, then the marks of the standard and the function item. {1, 0, 1} means the
    // function layout with only its own item checked.
    auto marks = [&] {
        return std::vector<long>{keyboard.keyboardDisplayType(), delegate->keyboardTypeStandard->state(),
                                 delegate->keyboardTypeFunction->state()};
    };
    ASSERT_EQ(marks(), (std::vector<long>{0, 1, 0}));
    const NSRect frame = panel->frame();
    choose("Standard keyboard");  // already checked
    EXPECT_EQ(marks(), (std::vector<long>{0, 1, 0}));
    EXPECT_EQ(panel->frame(), frame);
    choose("Function keys");
    EXPECT_EQ(marks(), (std::vector<long>{1, 0, 1}));
    choose("Function keys");
    EXPECT_EQ(marks(), (std::vector<long>{1, 0, 1}));
    keyboard.performSelector("toggleKeyboard:", nullptr);  // the keyboard's own layout key
    EXPECT_EQ(marks(), (std::vector<long>{0, 1, 0}));
}

TEST_F(StatusMenu, OpeningTheMenuShowsTheStoredFlag) {
    setMarker("0\n");
    launch();
    settle();
    ASSERT_EQ(hiddenMark(), 0);
    setMarker("1\n");  // the pane changed it
    // Changing the file alone does not reach the menu: the mark follows when the menu is next
    // opened and its read has come back.
    EXPECT_EQ(hiddenMark(), 0);
    openMenu();
    settle();
    EXPECT_EQ(hiddenMark(), 1);
}

// The choice flips the mark at once and then compares the new mark with the stored flag, writing
// only if they differ. With "1\n" stored and the mark on, the flip wants 0, the file says 1, and
// "0\n" is written. With nothing stored and the mark on, the flip wants 0, a missing file already
// counts as shown, and no file appears.
TEST_F(StatusMenu, TheHiddenAtStartItemWritesOnlyWhenItsMarkAgreedWithTheStoredFlag) {
    launch();
    settle();
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        long markBefore;
        long markAfter;
        std::optional<std::string> storedAfter;
    };
    const Case cases[] = {
        {"shown, to hidden", "0\n", 0, 1, "1\n"},
        {"hidden, to shown", "1\n", 1, 0, "0\n"},
        {"never written, to hidden", std::nullopt, 0, 1, "1\n"},
        // The mark disagrees (the pane changed the flag since): it only comes into line, nothing is
        // written (a write would leave "1\n" or "0\n").
        {"hidden, mark off", " 1 \n", 0, 1, " 1 \n"},
        {"never written, mark on", std::nullopt, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMarker(c.stored);
        // Sets the mark directly, without the item's action, so a mark that disagrees with the
        // file can be staged.
        delegate->keyboardHiddenAtStartItem->setState(c.markBefore);
        choose("Hidden at start");
        EXPECT_EQ(hiddenMark(), c.markAfter) << "flipped at once";
        // Both the read from opening the menu and the flip's own read end here. The second check
        // of the mark shows that neither answer undid the flip.
        settle();
        EXPECT_EQ(hiddenMark(), c.markAfter);
        EXPECT_EQ(marker(), c.storedAfter);
    }
}

TEST_F(StatusMenu, AnAnswerOlderThanTheMarkLeavesTheMarkAlone) {
    // Installed before the launch so that the launch's read becomes number 1. Reads are numbered
    // by their start, so each wait below also fixes which number the next one gets.
    gateMarkerReads();
    launch();
    ASSERT_TRUE(waitForReadStarted(1));
    openMenu();
    ASSERT_TRUE(waitForReadStarted(2));

    // The menu's read comes back first; the launch's answer, older, still rules the start-up only.
    answerRead(2, "1\n");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return hiddenMark() == 1; }));
    answerRead(1, "0\n");
    settle();
    EXPECT_EQ(hiddenMark(), 1);
    Clock::shared().advance(kStartupShowDelay);
    EXPECT_TRUE(panel->isVisible()) << "shown at start, as the launch's read said";

    // The user's flip is newer than the reads that were running when it came: the one of an earlier
    // opening and the one of the opening that led to the choice (read 4). Read 5 is the flip's own.
    openMenu();
    ASSERT_TRUE(waitForReadStarted(3));
    choose("Hidden at start");
    ASSERT_EQ(hiddenMark(), 0);
    // Numbers are handed out in order, so once read 5 has started read 4 has too, and all three
    // can be answered.
    ASSERT_TRUE(waitForReadStarted(5));
    // All three answers say hidden. Reads 3 and 4 would put the mark back to 1 if they were
    // heeded, while read 5 tells the flip that the stored flag differs from the wanted one.
    for (int read : {3, 4, 5}) answerRead(read, "1\n");
    settle();
    EXPECT_EQ(hiddenMark(), 0);
    EXPECT_EQ(marker(), "0\n") << "wanted shown, stored hidden: written";
}

TEST_F(StatusMenu, RotationItemsSetTheirOrientationAndTheTurnsFollowTheTable) {
    launch();
    const std::pair<const char*, uint32_t> items[] = {
        {"90°", kRotate90}, {"180°", kRotate180}, {"270°", kRotate270}, {"0°", kRotate0}};
    for (auto [title, option] : items) {
        SCOPED_TRACE(title);
        choose(title);
        EXPECT_EQ(requestedRotation(), option);
    }
    // The words expected for one turn each way from a given angle. From 0, clockwise asks for 270
    // and counter-clockwise for 90; from 270, clockwise asks for 180 and counter-clockwise comes
    // round to 0.
    struct Turn {
        double from;
        uint32_t clockwise;
        uint32_t counterClockwise;
    };
    // 450 is no entry of the table: it is asked for again as it is (and means a quarter turn).
    const Turn turns[] = {{0, kRotate270, kRotate90},
                          {90, kRotate0, kRotate180},
                          {180, kRotate90, kRotate270},
                          {270, kRotate180, kRotate0},
                          {450, kRotate90, kRotate90}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.from);
        rotateDisplayTo(turn.from);
        choose("Rotate clockwise");
        EXPECT_EQ(requestedRotation(), turn.clockwise);
        // Set again because the first turn may have moved the display, and both turns must start
        // from the same angle.
        rotateDisplayTo(turn.from);
        choose("Rotate counter-clockwise");
        EXPECT_EQ(requestedRotation(), turn.counterClockwise);
    }
    // The rotation items carry no marks, whatever the display did.
    for (const auto& item : {delegate->rotation0Item, delegate->rotation90Item, delegate->rotation180Item,
                             delegate->rotation270Item})
        EXPECT_EQ(item->state(), 0) << item->title();
}

TEST_F(StatusMenu, ThePaneOpensOnTheItemsTabAfterTheScript) {
    launch();
    std::vector<Value> tabs;
    auto token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        "com.quorva.quorprefs.gototab", std::nullopt, [&](NSNotification* note) {
            EXPECT_EQ(note->objectName().value_or(""), "");
            tabs.push_back(note->userInfo() ? Value(*note->userInfo()) : Value());
        });
    const std::string script = "tell application \"System Preferences\"\n"
                               " activate\n"
                               " set current pane to pane \"com.quorva.Quorva-System\"\n"
                               " end tell\n";
    const char* items[] = {"Keyboard settings…", "Display settings…", "System settings…", "About…"};
    // The posted value is the item's position in the list, so "Display settings…" must announce 1.
    // Reordering the list changes the expected tabs.
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(items[tab]);
        std::unique_ptr<FailingScripts> failing;
        // Lives for this pass of the loop alone. While it is installed the virtual machine sees no
        // script, which is why three and not four are counted at the end.
        if (tab == 3) failing = std::make_unique<FailingScripts>();  // posted all the same
        choose(items[tab]);
        Clock::shared().advance(kGoToTabDelay - 0.01);
        // The tab is announced only after the whole delay: nothing at 0.01 seconds before it,
        // exactly one notification when it is reached.
        EXPECT_TRUE(tabs.empty());
        Clock::shared().advance(0.01);
        EXPECT_EQ(tabs, std::vector<Value>{Value(Value::Dictionary{{"value", Value(tab)}})});
        tabs.clear();
    }
    auto scripts = vm.workspace().scriptsRun();
    ASSERT_EQ(scripts.size(), 3u);  // the failing one ran elsewhere
    for (const auto& record : scripts) EXPECT_EQ(record.source, script);
    EXPECT_EQ(vm.workspace().paneRequests(), std::vector<std::string>(3, "com.quorva.Quorva-System"));
    // The observer's function refers to the local list of tabs, and the notification center
    // outlives this test, so the observer has to go before the list does.
    NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(StatusMenu, AfterARotationTheWholePanelLiesInsideTheDisplay) {
    launchAndShow();
    useShippedKeyboard();
    ASSERT_TRUE(panel->isVisible());
    for (const char* title : {"90°", "270°", "0°"}) {
        SCOPED_TRACE(title);
        choose(title);
        // The rotation runs on the background queue. Only after it has ended can the clock's turn
        // deliver the display change that makes the agent move the panel.
        ASSERT_TRUE(platform::waitForGlobalQueueIdle());
        Clock::shared().advance(0);
        NSRect screen = NSScreen::mainScreen()->visibleFrame();
        NSRect frame = panel->frame();
        EXPECT_GE(frame.origin.x, screen.origin.x);
        EXPECT_GE(frame.origin.y, screen.origin.y);
        EXPECT_LE(NSMaxX(frame), NSMaxX(screen));
        EXPECT_LE(NSMaxY(frame), NSMaxY(screen));
        NSSize ratio = panel->aspectRatio();
        // A width of zero means there is no ratio to hold, and the division below would fail to
        // give a number. Otherwise the height to width ratio must match within 0.01, so fitting
        // the panel in did not distort it.
        if (ratio.width > 0) {
            EXPECT_NEAR(frame.size.height / frame.size.width, ratio.height / ratio.width, 0.01);
        }
    }
}
