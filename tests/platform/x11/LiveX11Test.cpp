// The live X11 backend in this process, against a private X server: what it types for HID posts,
// how its windows present themselves to the window manager, and that their pixels and the
// pointer's presses travel between the server and the views.
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOHIDSystem.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowServer.h"
#include "tests/support/HIDSystemConnection.h"
#include "tests/support/LiveDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <array>
#include <cstdlib>
#include <functional>

namespace {

// Runs the X11 backend inside the test process and judges it from the X server's side. The key
// tests open a HID connection, post events through it and read what the recording client in front
// received. The window tests build windows from views, let the main run loop turn with settle(),
// and then ask the server for properties, geometry and single pixels. Views filled with one colour
// make one pixel enough to tell which view was drawn and in what state, and draw counts tell
// whether it was drawn again.
class Counter : public NSObject {
public:
    int count = 0;
    NSPoint pointer{};  // where the application saw the pointer when it acted
    void act(NSObject*) {
        ++count;
        pointer = NSEvent::mouseLocation();
    }
};

// A view that fills itself with one colour, red unless told otherwise.
class Swatch : public NSView {
public:
    using NSView::NSView;
    // Assigning a colour does not ask for a drawing; a test has to call setNeedsDisplay(true)
    // afterwards for it to show.
    double red = 1, green = 0, blue = 0;
    void drawRect(NSRect) override { NSColor::colorWithCalibratedRed(red, green, blue, 1)->drawSwatchInRect(bounds()); }
};

// A swatch that counts its draws, and may mark itself once more from its first draw (as a key that
// keeps the title it drew does).
class CountingSwatch : public Swatch {
public:
    using Swatch::Swatch;
    int draws = 0;
    bool marksFromFirstDraw = false;
    void drawRect(NSRect dirty) override {
        // The count goes up before the test, so the view marks itself in its first draw alone.
        // Without that limit each draw would ask for another and the window would never come to
        // rest.
        if (++draws == 1 && marksFromFirstDraw) setNeedsDisplay(true);
        Swatch::drawRect(dirty);
    }
};

class LiveX11 : public LiveBackendTest {
protected:
    // The condition is never true, so the loop runs for the full time and handles whatever drawing
    // and X events come up. Tests that can name what they wait for use runUntil with a condition.
    static void settle(double seconds = 0.3) { RunLoop::main().runUntil([] { return false; }, seconds); }

    // The flags go in with kIOHIDSetGlobalEventFlags, so each post states the modifiers as a
    // whole: 0 after NX_SHIFTMASK means nothing is held any more. A test must have opened connect
    // before.
    IOReturn post(UInt32 type, uint16_t keyCode, uint32_t flags) {
        NXEventData data{};
        data.key.keyCode = keyCode;
        return IOHIDPostEvent(connect, type, {}, &data, kNXEventDataVersion, flags, kIOHIDSetGlobalEventFlags);
    }

    IOReturn postSpecialKey(uint8_t keyType, bool down) {
        NXEventData data{};
        data.compound.subType = NX_SUBTYPE_AUX_CONTROL_BUTTONS;
        // The key type sits in the upper 16 bits and the state in the byte below them, 0x0A for
        // down and 0x0B for up. Type 3 pressed is 0x00030A00, released 0x00030B00.
        data.compound.misc.L[0] = SInt32((uint32_t(keyType) << 16) | (uint32_t(down ? 0x0A : 0x0B) << 8));
        return IOHIDPostEvent(connect, NX_SYSDEFINED, {}, &data, kNXEventDataVersion, 0, 0);
    }

    // The window's pixel at (x, y) from its top left, as the server holds it: {red, green, blue}.
    std::array<int, 3> pixelOf(const NSWindow& window, int x, int y) {
        xcb_connection_t* c = backend->connection().xcb();
        auto* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xWindowOf(window), int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        // No real colour has negative parts, so a failed request fails the comparison and cannot
        // pass for black.
        if (!image) return {-1, -1, -1};
        const uint8_t* pixel = xcb_get_image_data(image);  // little-endian BGRx
        std::array<int, 3> rgb{pixel[2], pixel[1], pixel[0]};
        // xcb leaves the reply to the caller to free, and pixel points into it, so the colours are
        // copied out first.
        std::free(image);
        return rgb;
    }

    xcb_window_t xWindowOf(const NSWindow& window) {
        return static_cast<X11WindowServer&>(backend->windowServer()).xWindow(window.windowNumber());
    }

    io_connect_t connect = IO_OBJECT_NULL;
};

TEST_F(LiveX11, KeysTypeByPositionWithTheModifiersTheFlagsSay) {
    connect = openHIDSystemConnection();
    ASSERT_NE(connect, IO_OBJECT_NULL);
    EXPECT_EQ(post(NX_FLAGSCHANGED, 56, NX_SHIFTMASK), kIOReturnSuccess);  // shift latched
    EXPECT_EQ(post(NX_KEYDOWN, 0, NX_SHIFTMASK), kIOReturnSuccess);       // A
    EXPECT_EQ(post(NX_KEYUP, 0, NX_SHIFTMASK), kIOReturnSuccess);
    EXPECT_EQ(post(NX_FLAGSCHANGED, 56, 0), kIOReturnSuccess);
    EXPECT_EQ(post(NX_KEYDOWN, 11, 0), kIOReturnSuccess);  // B, with nothing held any more
    EXPECT_EQ(post(NX_KEYUP, 11, 0), kIOReturnSuccess);
    // The post is turned down and leaves no trace: the list of pressed keys below has no entry for
    // it.
    EXPECT_EQ(post(NX_KEYDOWN, 0x3F, 0), kIOReturnUnsupported) << "fn has no key";
    recorder->collect();
    EXPECT_EQ(recorder->typed(), "Ab");
    // Shift appears as a key of its own, and the lower case b shows that the second flags change
    // let go of it.
    EXPECT_EQ(recorder->pressedKeysyms(), (std::vector<std::string>{"Shift_L", "A", "b"}));
}

TEST_F(LiveX11, SpecialKeysPressTheirMultimediaKeys) {
    connect = openHIDSystemConnection();
    EXPECT_EQ(postSpecialKey(NX_KEYTYPE_BRIGHTNESS_DOWN, true), kIOReturnSuccess);
    EXPECT_EQ(postSpecialKey(NX_KEYTYPE_BRIGHTNESS_DOWN, false), kIOReturnSuccess);
    EXPECT_EQ(postSpecialKey(NX_KEYTYPE_PLAY, true), kIOReturnSuccess);
    EXPECT_EQ(postSpecialKey(NX_KEYTYPE_PLAY, false), kIOReturnSuccess);
    recorder->collect();
    // Four posts, two names: the list holds presses, so the releases add nothing to it.
    EXPECT_EQ(recorder->pressedKeysyms(), (std::vector<std::string>{"XF86MonBrightnessDown", "XF86AudioPlay"}));
}

TEST_F(LiveX11, AKeyboardPanelNeverTakesTheFocusAndSitsWhereItsFrameSays) {
    // The button names its action as the string "act:", so the class and that action are
    // registered before a click can send it.
    ClassBuilder<Counter>("Counter", "NSObject").action("act:", &Counter::act);
    auto counter = std::make_shared<Counter>();
    auto panel = std::make_shared<NSPanel>(NSMakeRect(100, 200, 300, 100), NSResizableWindowMask, NSBackingStoreBuffered, false);
    // Covers the left half of the panel, 150 of its 300 points.
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 150, 100));
    button->setTarget(counter);
    button->setAction("act:");
    panel->contentView()->addSubview(button);
    panel->setLevel(NSScreenSaverWindowLevel);
    panel->orderFront(nullptr);
    settle();

    xcb_connection_t* c = backend->connection().xcb();
    xcb_window_t id = xWindowOf(*panel);
    ASSERT_NE(id, XCB_NONE);
    xcb_icccm_wm_hints_t hints{};
    ASSERT_TRUE(xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, id), &hints, nullptr));
    // The input field means something only when this flag is set, so both are checked: the panel
    // says outright that it does not want the focus.
    EXPECT_TRUE(hints.flags & XCB_ICCCM_WM_HINT_INPUT);
    EXPECT_FALSE(hints.input);
    EXPECT_EQ(backend->connection().cardinals(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              std::vector<uint32_t>{backend->connection().atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    // WM_CLASS holds two strings, each ended by a NUL: twice 17 characters and a NUL make 36. The
    // length is given because the string would otherwise stop at the first NUL.
    EXPECT_EQ(backend->connection().text(id, "WM_CLASS"), std::string("test-platform-x11\0test-platform-x11\0", 36));
    // Above the others and out of the task bar and pager, each state once (the window manager may
    // add its own).
    auto states = backend->connection().cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    auto count = [&](const char* state) { return std::count(states.begin(), states.end(), backend->connection().atom(state)); };
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_EQ(count(state), 1) << state;
    auto geometry = x.geometry(std::to_string(id));
    ASSERT_TRUE(geometry);
    // AppKit measures from the bottom and X from the top. The panel's lower edge is at 200 and it
    // is 100 high, so its top lies 800 - 200 - 100 = 500 below the screen's top.
    EXPECT_EQ(*geometry, (std::vector<int>{100, 800 - 200 - 100, 300, 100}));  // the screen is 800 high

    // A click on its button acts, and the application in front keeps the focus.
    x.xdotool({"mousemove", "170", "550"});
    x.xdotool({"click", "1"});
    settle();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(counter->pointer.x, 170);
    EXPECT_EQ(counter->pointer.y, 800 - 550);
    // Checked after the click, since a click is what would normally move the focus to a window.
    EXPECT_EQ(x.focusedWindow(), recorder->window());
}

TEST_F(LiveX11, AnOrdinaryWindowIsTitledTakesTheFocusAndClosesFromTheWindowManager) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(50, 50, 200, 120), NSTitledWindowMask | NSClosableWindowMask,
                                             NSBackingStoreBuffered, false);
    window->setTitle("Settings");
    window->makeKeyAndOrderFront(nullptr);
    settle();
    xcb_connection_t* c = backend->connection().xcb();
    xcb_window_t id = xWindowOf(*window);
    ASSERT_NE(id, XCB_NONE);
    xcb_icccm_wm_hints_t hints{};
    ASSERT_TRUE(xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, id), &hints, nullptr));
    EXPECT_TRUE(hints.input);
    EXPECT_EQ(backend->connection().text(id, "_NET_WM_NAME"), "Settings");

    // The window manager's close button: WM_DELETE_WINDOW.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = backend->connection().atom("WM_PROTOCOLS");
    message.data.data32[0] = backend->connection().atom("WM_DELETE_WINDOW");
    // With an empty event mask X delivers the event to the client that created the window, here
    // the backend itself, as it would for a message from a window manager.
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // xcb only queues requests, and the message would stay in its buffer without this.
    xcb_flush(c);
    // Ends as soon as the window is hidden; the 5 seconds are only the limit for a failure.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !window->isVisible(); }, 5));
}

TEST_F(LiveX11, WhatTheViewsDrawReachesTheServer) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 60, 40), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    window->setContentView(std::make_shared<Swatch>(NSMakeRect(0, 0, 60, 40)));
    window->orderFront(nullptr);
    settle();
    EXPECT_EQ(pixelOf(*window, 30, 20), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(LiveX11, AViewThatChangesReachesTheServerInItsPlaceAlone) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 80, 40), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    auto left = std::make_shared<Swatch>(NSMakeRect(0, 0, 40, 40));
    // The view takes columns 40 to 69 and, with 10 points free above and below it, rows 10 to 29
    // from either end. The two pixels checked lie just inside opposite corners, so a part sent to
    // the wrong place would miss one of them.
    auto right = std::make_shared<Swatch>(NSMakeRect(40, 10, 30, 20));  // not at the window's corner
    window->contentView()->addSubview(left);
    window->contentView()->addSubview(right);
    window->orderFront(nullptr);
    settle();

    right->red = 0, right->blue = 1;
    right->setNeedsDisplay(true);
    settle();
    EXPECT_EQ(pixelOf(*window, 41, 11), (std::array<int, 3>{0, 0, 255}));  // the right view's corners
    EXPECT_EQ(pixelOf(*window, 69, 28), (std::array<int, 3>{0, 0, 255}));
    // The left view was not marked, and its pixels must survive the update of its neighbour.
    EXPECT_EQ(pixelOf(*window, 20, 20), (std::array<int, 3>{255, 0, 0}));  // the left view, as it was
}

TEST_F(LiveX11, AWindowDrawnAheadShowsWithoutDrawingAgainWhatDidNotChange) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 90, 40), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    auto still = std::make_shared<CountingSwatch>(NSMakeRect(0, 0, 30, 40));
    auto changed = std::make_shared<CountingSwatch>(NSMakeRect(30, 0, 30, 40));
    auto marking = std::make_shared<CountingSwatch>(NSMakeRect(60, 0, 30, 40));
    marking->marksFromFirstDraw = true;
    // Each view fills one third of the 90 points, so columns 15, 45 and 75 are the middles of the
    // three.
    for (const auto& view : {still, changed, marking}) window->contentView()->addSubview(view);

    window->drawAheadOfShowing();
    EXPECT_EQ(still->draws, 1);
    EXPECT_EQ(marking->draws, 2);  // what it marked while drawing is drawn ahead too
    // Changed after the drawing ahead, so what was drawn for this view is out of date by the time
    // the window is shown.
    changed->red = 0, changed->blue = 1;
    changed->setNeedsDisplay(true);
    window->orderFront(nullptr);
    settle();

    // Showing draws just the view marked since: the counts of the other two stay at 1 and 2, while
    // the changed one goes from 1 to 2.
    EXPECT_EQ(still->draws, 1);
    EXPECT_EQ(marking->draws, 2);
    EXPECT_EQ(changed->draws, 2);  // a change after the drawing ahead shows
    EXPECT_EQ(pixelOf(*window, 15, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelOf(*window, 45, 20), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixelOf(*window, 75, 20), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(LiveX11, AWindowThatStopsChangingLetsGoOfItsPixelsAndStillShowsThem) {
    auto& server = static_cast<X11WindowServer&>(backend->windowServer());
    // Settles first so that pending drawing is done, then moves the shared clock on by the time a
    // backing is kept, which spares the test the real wait.
    auto idle = [] {
        settle();
        Clock::shared().advance(X11WindowServer::kBackingKeptForSeconds);
    };
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 80, 40), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    auto left = std::make_shared<CountingSwatch>(NSMakeRect(0, 0, 40, 40));
    auto right = std::make_shared<CountingSwatch>(NSMakeRect(40, 0, 40, 40));
    window->contentView()->addSubview(left);
    window->contentView()->addSubview(right);
    window->orderFront(nullptr);
    settle();
    EXPECT_TRUE(server.holdsBacking(window->windowNumber()));
    idle();
    EXPECT_FALSE(server.holdsBacking(window->windowNumber()));
    // Letting go of the pixels does not cause a draw.
    EXPECT_EQ(left->draws, 1);

    // A change draws the whole window again, and the server shows it with what did not change.
    right->red = 0, right->blue = 1;
    right->setNeedsDisplay(true);
    settle();
    // Only the right view was marked, but with the backing gone there is no old picture to draw
    // into, so the left one is drawn a second time.
    EXPECT_EQ(left->draws, 2);
    EXPECT_EQ(pixelOf(*window, 20, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelOf(*window, 60, 20), (std::array<int, 3>{0, 0, 255}));
    // The backing is dropped again before the window is covered, so that its pixels have to come
    // back without one.
    idle();
    EXPECT_FALSE(server.holdsBacking(window->windowNumber()));

    // What another window covered comes back when it goes.
    xcb_connection_t* c = backend->connection().xcb();
    xcb_window_t cover = xcb_generate_id(c);
    // xcb reads the values in the order of the mask's bits, back pixel before override-redirect.
    // Override-redirect keeps the window manager from moving or framing the cover.
    const uint32_t values[] = {0x00ff00, 1};  // green, override-redirect
    // Lies exactly over the window: that one sits at AppKit's origin, the bottom left, which for a
    // height of 40 is y = 760 in X.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, backend->connection().root(), 0, 800 - 40, 80, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, cover);
    xcb_flush(c);
    // Gives the server time with the cover in place before it is destroyed.
    settle();
    xcb_destroy_window(c, cover);
    xcb_flush(c);
    settle();
    EXPECT_EQ(pixelOf(*window, 20, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelOf(*window, 60, 20), (std::array<int, 3>{0, 0, 255}));
}

}  // namespace
