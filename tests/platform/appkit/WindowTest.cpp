// Windows: what the window server hears, frames from code and from the user, key state.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSView.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

namespace {

// Runs each test against a recording window server, which stores every change it is told about
// together with a snapshot of the window. The server is installed for the whole process, so
// TearDown must take it out again; after that the virtual machine's desktop serves the windows.
class Windows : public testing::Test {
protected:
    void SetUp() override { WindowServer::install(server); }
    void TearDown() override { WindowServer::install(nullptr); }

    std::shared_ptr<NSPanel> makePanel() {
        auto panel = std::make_shared<NSPanel>(NSMakeRect(100, 100, 900, 390), NSResizableWindowMask,
                                               NSBackingStoreBuffered, false);
        panel->setTitle("Keyboard");
        // Creating and titling the panel may already have told the server something. Clearing the
        // list here lets a test compare the complete sequence with just the changes it makes
        // itself.
        server->changes.clear();
        return panel;
    }

    // Leaves out the snapshots so that one vector comparison checks the kinds, their order and
    // their number together. A change reported twice fails as surely as a missing one.
    std::vector<WindowChange> changeKinds() const {
        std::vector<WindowChange> kinds;
        for (const auto& [snapshot, change] : server->changes) kinds.push_back(change);
        return kinds;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // empty recording.
    std::shared_ptr<RecordingWindowServer> server = std::make_shared<RecordingWindowServer>();
};

TEST_F(Windows, TheServerHearsEveryVisibleChangeOnceWithTheNewState) {
    auto panel = makePanel();
    // One call makes two reports, first that the window is visible and then that it is key.
    // orderOut below likewise reports visibility first and the loss of key second.
    panel->makeKeyAndOrderFront(nullptr);
    panel->setLevel(NSScreenSaverWindowLevel);
    panel->setAlphaValue(0.75);
    panel->setAlphaValue(0.75);  // no change, no news
    panel->setFrame(NSMakeRect(0, 0, 450, 200), true);
    // The panel is already on the screen, so this is reported as a change of order and not of
    // visibility.
    panel->orderFront(nullptr);
    panel->orderOut(nullptr);
    panel->setTitle("Other");

    using C = WindowChange;
    EXPECT_EQ(changeKinds(), (std::vector<C>{C::Visibility, C::Key, C::Level, C::Alpha, C::Frame, C::Order,
                                             C::Visibility, C::Key, C::Title}));
    // Each snapshot keeps the state at the moment of its report: this one still has the title
    // Keyboard although the panel has since been renamed.
    const WindowSnapshot& keyed = server->changes[1].first;
    EXPECT_TRUE(keyed.visible);
    EXPECT_TRUE(keyed.key);
    EXPECT_EQ(keyed.title, "Keyboard");
    EXPECT_EQ(server->changes[3].first.alpha, 0.75);
    EXPECT_EQ(server->changes[4].first.frame, NSMakeRect(0, 0, 450, 200));
    // The last report is the new title, made after orderOut. A hidden window's changes are still
    // told, and the snapshot says that it is neither visible nor key.
    EXPECT_FALSE(server->changes.back().first.visible);
    EXPECT_FALSE(server->changes.back().first.key);
}

TEST_F(Windows, OneKeyWindowAtATimeAndOnlyWindowsThatCanBecomeKey) {
    auto panel = makePanel();
    auto other = std::make_shared<NSWindow>(NSMakeRect(0, 0, 10, 10), NSTitledWindowMask, NSBackingStoreBuffered, false);
    auto borderless = std::make_shared<NSWindow>(NSMakeRect(0, 0, 10, 10), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    panel->makeKeyAndOrderFront(nullptr);
    other->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_TRUE(other->isKeyWindow());
    // Asking to be key and being shown are separate outcomes. The borderless window comes to the
    // front but cannot take key, so the key window stays as it was instead of becoming none.
    borderless->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(borderless->isVisible());
    EXPECT_FALSE(borderless->isKeyWindow());
    EXPECT_EQ(NSApplication::sharedApplication()->keyWindow(), other.get());
}

// A keyboard-like panel: borderless apart from its resizable edges, yet able to become key.
class KeyablePanel : public NSPanel {
public:
    using NSPanel::NSPanel;
    // Answering true whatever the style mask holds this condition constant across the rows below,
    // so their differences in input focus come from the other fields.
    bool canBecomeKeyWindow() const override { return true; }
};

TEST_F(Windows, TheSnapshotSaysHowTheDesktopShouldTreatTheWindow) {
    // takesFocus is narrower than being able to become key: the second and third rows can become
    // key and yet must not take the focus. The third is on every space although its collection
    // behaviour is 0, whereas the fourth gets there by asking for it.
    struct Case {
        const char* name;
        unsigned long styleMask;
        long level;
        unsigned long collection;
        bool takesFocus;
        bool everySpace;
    } cases[] = {
        {"titled window", NSTitledWindowMask | NSClosableWindowMask, NSNormalWindowLevel, 0, true, false},
        {"non-activating titled panel", NSTitledWindowMask | NSNonactivatingPanelMask, NSFloatingWindowLevel, 0, false, false},
        {"borderless panel at the top", NSResizableWindowMask, NSScreenSaverWindowLevel, 0, false, true},
        {"one that joins every space", NSTitledWindowMask, NSNormalWindowLevel, NSWindowCollectionBehaviorCanJoinAllSpaces,
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<KeyablePanel>(NSMakeRect(0, 0, 90, 39), c.styleMask, NSBackingStoreBuffered, false);
        window->setLevel(c.level);
        window->setCollectionBehavior(c.collection);
        // The snapshot is taken straight from a window that was never shown, so these answers do
        // not depend on it being on the screen.
        WindowSnapshot shown = window->snapshot();
        EXPECT_TRUE(shown.canBecomeKey);
        EXPECT_EQ(shown.styleMask, c.styleMask);
        EXPECT_EQ(shown.takesInputFocus(), c.takesFocus);
        EXPECT_EQ(shown.onEverySpace, c.everySpace);
    }
}

TEST_F(Windows, ABehaviourChangeIsToldOnceWithTheNewBehaviour) {
    auto panel = makePanel();
    panel->setOpaque(false);
    // The repeat must stay silent. Six setters are called and five reports are expected.
    panel->setOpaque(false);
    panel->setMovableByWindowBackground(true);
    panel->setAspectRatio({3.0, 1.3});
    panel->setMinSize({450, 200});
    // The panel was made with the resizable bit alone, so adding the non-activating bit is a real
    // change.
    panel->setStyleMask(NSResizableWindowMask | NSNonactivatingPanelMask);
    using C = WindowChange;
    EXPECT_EQ(changeKinds(), (std::vector<C>{C::Behaviour, C::Behaviour, C::Behaviour, C::Behaviour, C::Behaviour}));
    // A snapshot carries the whole state and not just the latest change, so the last one must show
    // all five settings.
    const WindowSnapshot& last = server->changes.back().first;
    EXPECT_FALSE(last.opaque);
    EXPECT_TRUE(last.movableByBackground);
    EXPECT_EQ(last.aspectRatio, (NSSize{3.0, 1.3}));
    EXPECT_EQ(last.minSize, (NSSize{450, 200}));
    EXPECT_EQ(last.styleMask, NSResizableWindowMask | NSNonactivatingPanelMask);
}

TEST_F(Windows, ConstraintsShapeTheUsersResizeButNeverAFrameSetFromCode) {
    auto panel = makePanel();
    panel->setAspectRatio({3.0, 1.3});
    panel->setMinSize({450, 200});
    // This frame breaks both rules on purpose: 102 is below the minimum height, and the ratio
    // would want 900 * 1.3 / 3 = 390. Code still gets exactly what it sets.
    panel->setFrame(NSMakeRect(10, 20, 900, 102), true);
    EXPECT_EQ(panel->frame(), NSMakeRect(10, 20, 900, 102));
    panel->setFrame(NSMakeRect(0, 0, 0, 0), true);  // the reset may set an all-zero frame
    EXPECT_EQ(panel->frame(), NSMakeRect(0, 0, 0, 0));
    EXPECT_EQ(panel->contentView()->frame(), NSMakeRect(0, 0, 0, 0));

    // At the minimum width of 450 the ratio gives a height of 195, which is under 200. The height
    // therefore becomes 200 and the width follows as 200 * 3 / 1.3, about 461.54, so both minimums
    // and the ratio hold.
    NSRect resized = panel->frameForUserResize(NSMakeRect(0, 0, 300, 500));
    EXPECT_DOUBLE_EQ(resized.size.width, 461.53846153846155);  // the minimum height decides
    EXPECT_DOUBLE_EQ(resized.size.height, 200);
    // Both minimums are met once the height follows the width, which gives 900 * 1.3 / 3 = 390;
    // the height of 10 that was asked for is dropped.
    resized = panel->frameForUserResize(NSMakeRect(0, 0, 900, 10));
    EXPECT_DOUBLE_EQ(resized.size.height, 390);
    // A zero ratio and a zero minimum mean no constraint, so even an empty frame comes back
    // unchanged and no division by zero may show up in it.
    panel->setAspectRatio({0, 0});
    panel->setMinSize({0, 0});
    EXPECT_EQ(panel->frameForUserResize(NSMakeRect(0, 0, 0, 0)), NSMakeRect(0, 0, 0, 0));
}

TEST_F(Windows, TheContentViewFillsTheWindowAndItsSubviewsFollow) {
    auto panel = makePanel();
    auto keyboard = std::make_shared<NSView>(NSMakeRect(0, 0, 900, 390));
    keyboard->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    panel->contentView()->addSubview(keyboard);
    EXPECT_EQ(keyboard->window(), panel.get());
    // The top edge stays put, since 388 + 102 equals 100 + 390. The content view takes over the
    // new size but keeps its origin at zero, because its frame is relative to the window, and the
    // keyboard view follows through its mask.
    panel->setFrame(NSMakeRect(100, 388, 900, 102), true);
    EXPECT_EQ(panel->contentView()->frame(), NSMakeRect(0, 0, 900, 102));
    EXPECT_EQ(keyboard->frame(), NSMakeRect(0, 0, 900, 102));
}

TEST_F(Windows, ScreenAndPointerComeFromTheInstalledServer) {
    server->mouse = {12.5, 40};
    EXPECT_EQ(NSEvent::mouseLocation(), NSMakePoint(12.5, 40));
    EXPECT_EQ(NSScreen::mainScreen()->frame(), NSMakeRect(0, 0, 800, 600));
    // Without a backend of its own, the process shows its windows on the virtual machine's desktop.
    WindowServer::install(nullptr);
    EXPECT_EQ(NSEvent::mouseLocation(), VirtualMachine::shared().desktop().mouseLocation());
    EXPECT_EQ(NSScreen::mainScreen()->frame(), NSMakeRect(0, 0, 1280, 800));
}

// On the virtual machine's 1280 x 800 display, rotated to 800 x 1280 and back.
TEST(WindowsOnTheScreen, AfterAScreenChangeEveryWindowLiesInsideTheMainScreen) {
    struct Case {
        const char* what;
        NSRect before;
        NSRect afterRotation;
    };
    // A window too large for the screen is scaled by one factor and then moved inside. The first
    // row has 800 / 1000 = 0.8, so 390 becomes 312; the third has 1280 / 1600 = 0.8, so 400
    // becomes 320. The second row fits and only moves, to 800 - 300 = 500.
    const Case cases[] = {
        {"wider than the rotated screen: shrunk with its aspect ratio", NSMakeRect(140, 100, 1000, 390),
         NSMakeRect(0, 100, 800, 312)},
        {"off to the right: moved in", NSMakeRect(700, 40, 300, 200), NSMakeRect(500, 40, 300, 200)},
        {"taller and below: shrunk and moved up", NSMakeRect(10, -50, 400, 1600), NSMakeRect(10, 0, 320, 1280)},
        {"inside: left alone", NSMakeRect(20, 30, 300, 200), NSMakeRect(20, 30, 300, 200)},
    };
    std::vector<std::shared_ptr<NSWindow>> windows;
    for (const Case& c : cases) {
        windows.push_back(std::make_shared<NSWindow>(c.before, NSBorderlessWindowMask, NSBackingStoreBuffered, false));
        // The first and third windows are shown, the other two are not.
        if (windows.size() % 2) windows.back()->orderFront(nullptr);  // shown or not, each one fits
    }
    VirtualDisplays& displays = VirtualMachine::shared().displays();
    displays.setRotation(displays.mainDisplayID(), 90);
    // The clock is stepped by zero after each rotation and before any frame is read; keep this
    // order in both places.
    Clock::shared().advance(0);
    // The expected frames are worked out for this size, so the test stops here if the rotation did
    // not take effect.
    ASSERT_EQ(NSScreen::mainScreen()->visibleFrame(), NSMakeRect(0, 0, 800, 1280));
    for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i]->frame(), cases[i].afterRotation) << cases[i].what;

    // Back to landscape: only the tall one must shrink again.
    displays.setRotation(displays.mainDisplayID(), 0);
    Clock::shared().advance(0);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->frame(), i == 2 ? NSMakeRect(10, 0, 200, 800) : cases[i].afterRotation) << cases[i].what;
}

TEST_F(Windows, AllWindowsListsTheLiveOnes) {
    // Windows from elsewhere in the process may still be alive, so the counts are relative to this
    // number.
    size_t before = NSApplication::sharedApplication()->windows().size();
    auto first = makePanel();
    {
        auto gone = makePanel();
        EXPECT_EQ(NSApplication::sharedApplication()->windows().size(), before + 2);
    }
    // The list must not keep a window alive: once its last owner lets go, the window drops out,
    // and first is again the newest entry at the end.
    auto windows = NSApplication::sharedApplication()->windows();
    ASSERT_EQ(windows.size(), before + 1);
    EXPECT_EQ(windows.back(), first);
}

}  // namespace
