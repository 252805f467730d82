#pragma once
// Where the windows of this process are shown: the seam between AppKit and a desktop (the
// virtual machine, later a live one). NSWindow tells the installed server after every change of
// a window's title, frame, alpha, level, visibility, key state and order; NSEvent and NSScreen
// ask it for the pointer and the main screen. Until another backend installs itself, the virtual
// machine's desktop (VirtualWindowServer) serves. Main thread only.
#include "platform/foundation/NSGeometry.h"

#include <memory>
#include <string>

// What a window shows of itself to the desktop.
struct WindowSnapshot {
    long windowNumber = 0;
    std::string title;
    NSRect frame{};  // screen coordinates, origin at the bottom left of the main screen
    double alpha = 1;
    long level = 0;
    bool visible = false;
    bool key = false;
    bool operator==(const WindowSnapshot&) const = default;
};

enum class WindowChange { Title, Frame, Alpha, Level, Visibility, Key, Order, Closed };

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The installed server (the default one until install()).
    static WindowServer& shared();
    // Installs a backend for the rest of the process; nullptr puts the virtual desktop back.
    static void install(std::shared_ptr<WindowServer> server);

    // A window changed in one respect (visibility: ordered in or out; Order: moved to the front
    // of its level while it stays visible; Closed: the window will not show again).
    virtual void windowDidChange(const WindowSnapshot& window, WindowChange change) = 0;
    // Something in the window needs drawing again (sent once until the window is drawn).
    virtual void windowNeedsDisplay(long windowNumber) = 0;

    // The pointer on the screen, origin at the bottom left of the main screen.
    virtual NSPoint mouseLocation() const = 0;
    virtual NSRect mainScreenFrame() const = 0;
};
