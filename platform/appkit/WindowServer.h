#pragma once
// Where the windows of this process are shown: the seam between AppKit and a desktop (the virtual
// machine, a live one). Its outgoing half: NSWindow tells the server after every change of a
// window's title, frame, alpha, level, visibility, key state, order or behaviour; NSEvent and
// NSScreen ask it for the pointer and the main screen. Its incoming half (deliverPointerEvent) is
// how the desktop hands a pointer event to a window: the window hit-tests it and its views track
// it, by the same route for a test's tap on the virtual machine as for a live pointer. The chosen
// backend's server serves unless a test installs another. Main thread only.
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSGeometry.h"

#include <memory>
#include <string>

// What a window shows of itself to the desktop, and how it asks the desktop to treat it.
struct WindowSnapshot {
    long windowNumber = 0;
    std::string title;
    NSRect frame{};  // screen coordinates, origin at the bottom left of the main screen
    double alpha = 1;
    long level = 0;
    bool visible = false;
    bool key = false;

    unsigned long styleMask = 0;
    bool canBecomeKey = false;
    bool onEverySpace = false;  // shown on every desktop (space) of the session
    bool opaque = true;
    bool movableByBackground = false;
    NSSize aspectRatio{};  // zero: any
    NSSize minSize{};

    // Whether clicking the window may move the desktop's input focus to it. A window without a title
    // bar, or a non-activating panel, becomes key only inside its application: the keyboard focus
    // stays with the application the user is typing into.
    bool takesInputFocus() const;

    bool operator==(const WindowSnapshot&) const = default;
};

enum class WindowChange { Title, Frame, Alpha, Level, Visibility, Key, Order, Behaviour, Closed };

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The installed server, else the chosen backend's.
    static WindowServer& shared();
    // Installs a server for the rest of the process (tests); nullptr puts the backend's back.
    static void install(std::shared_ptr<WindowServer> server);

    // --- outgoing: what this process shows -------------------------------------------------------
    // A window changed in one respect (visibility: ordered in or out; Order: moved to the front
    // of its level while it stays visible; Behaviour: its style, opacity, movability, aspect ratio,
    // minimum size or spaces; Closed: the window will not show again).
    virtual void windowDidChange(const WindowSnapshot& window, WindowChange change) = 0;
    // Something in the window needs drawing again (sent once until the window is drawn).
    virtual void windowNeedsDisplay(long windowNumber) = 0;
    // The window, not shown yet, is about to be: a server that keeps a window's pixels may draw
    // them now, so that showing it waits for nothing but the desktop. Views that change before
    // the window shows are drawn again when it does.
    virtual void drawAhead(const WindowSnapshot&) {}

    // The pointer on the screen, origin at the bottom left of the main screen.
    virtual NSPoint mouseLocation() const = 0;
    virtual NSRect mainScreenFrame() const = 0;
    // Moves the desktop's pointer (a desktop that cannot does nothing).
    virtual void movePointer(NSPoint) {}
    // Brings this process to the front of the desktop (activateIgnoringOtherApps:).
    virtual void activateApplication() {}

    // --- incoming: what the desktop delivers ------------------------------------------------------
    // Hands a pointer event (press, drag, release) at `locationInWindow` to the window of that
    // number: NSWindow::sendEvent hit-tests the press and routes the rest to the view that got it.
    // False when this process has no such visible window.
    static bool deliverPointerEvent(long windowNumber, NSEventType type, NSPoint locationInWindow);
};
