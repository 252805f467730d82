#pragma once
// The live desktop's window server: each window of this process that is shown becomes a top-level
// X window with what it says of itself (title, frame, level, spaces, focus policy, aspect ratio,
// minimum size), WM_CLASS the process name. A window that does not take the input focus (the
// keyboard panel) never gets it: WM_HINTS input false, a utility window kept above the others and
// on every desktop, raised again when covered; a window first shown at the pop-up menu level or
// higher is override-redirect, placed exactly where its frame says. Windows are drawn by appkit's
// window drawing into a backing image at the screen's scale, only where views need it, and copied
// to the server on exposure; a window that has not changed for a while lets go of its backing
// image (and the drawing's kept pixels with it) and is drawn whole again when it next changes or
// is exposed; translucent through an ARGB visual when a compositor runs, else
// opaque (one log line). Pointer presses, drags and releases come back in through
// deliverPointerEvent. Main thread only.
#include "platform/appkit/WindowServer.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11PixelFormat.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class ImageGraphicsContext;
class NSWindow;

class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(X11Connection& connection);
    ~X11WindowServer() override;
    // Asks for the atoms the window server uses, without waiting (see X11Connection::askForAtoms).
    static void askForAtoms(X11Connection& connection);

    void windowDidChange(const WindowSnapshot& window, WindowChange change) override;
    void windowNeedsDisplay(long windowNumber) override;
    void drawAhead(const WindowSnapshot& window) override;
    NSPoint mouseLocation() const override;
    NSRect mainScreenFrame() const override;
    void movePointer(NSPoint location) override;
    void activateApplication() override;

    // Pixels per point: GDK_SCALE when set, else from the server's Xft.dpi (192 dpi is 2x), else 1.
    double scale() const { return scale_; }
    // A rectangle of the screen in pixels (origin top left) in platform points (origin bottom left).
    NSRect screenRect(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // The X window that shows the window of that number (0: none yet).
    xcb_window_t xWindow(long windowNumber) const;
    // Whether the window keeps a backing image now; it is let go after this long unused.
    bool holdsBacking(long windowNumber) const;
    static constexpr double kBackingKeptForSeconds = 2;

private:
    struct Shown {
        xcb_window_t id = XCB_NONE;
        WindowSnapshot window;
        bool mapped = false;
        bool overrideRedirect = false;
        bool argb = false;
        xcb_visualid_t visual = 0;
        std::shared_ptr<ImageGraphicsContext> backing;  // what the window shows, at the scale
        NSSize releasedSize{};                          // the backing's, when it was let go with the server showing it
        NSRect exposed{};                               // window points to copy from the backing again
        bool awaitingExpose = false;                    // mapped, and the server has not asked for pixels yet
        bool drawnAhead = false;                        // drawn for showing, and not shown yet
        std::optional<X11PixelFormat> format;           // how the server takes the window's pixels
        xcb_gcontext_t gc = XCB_NONE;
        bool redrawPending = false;
        // _NET_WM_STATE as this process last wrote it, while nobody else can have changed it.
        std::optional<std::vector<uint32_t>> ownStates;
    };

    void create(Shown& shown);
    void applyBehaviour(Shown& shown);
    void applyFrame(const Shown& shown);
    void setStates(Shown& shown, std::initializer_list<std::pair<std::string_view, bool>> changes);
    void map(Shown& shown);
    void raise(const Shown& shown);
    void scheduleRedraw(long windowNumber);
    // Draws the windows that wait for it; before the run loop waits.
    void redrawPending();
    void redraw(long windowNumber);
    // Brings the backing image up to date with the window's views: what the server does not show
    // yet of what it drew (window points).
    NSRect drawBacking(Shown& shown);
    void copyToServer(Shown& shown, NSRect rect);
    // Notes that backing images were used: they are let go once none has been for a while.
    void backingUsed();
    void armRelease();
    void releaseUnusedBackings();
    void handle(const xcb_generic_event_t& event);
    void deliverPointer(xcb_window_t window, NSEventType type, int16_t rootX, int16_t rootY);
    Shown* byXWindow(xcb_window_t window);

    // Screen pixels (origin top left) and platform points (origin bottom left) of the main screen.
    struct Pixels {
        int32_t x, y, width, height;
    };
    Pixels toPixels(NSRect frame) const;
    NSPoint toScreenPoint(int32_t x, int32_t y) const;

    X11Connection& x_;
    double scale_ = 1;
    int32_t screenWidth_, screenHeight_;  // the root window's, in pixels
    bool compositor_ = false;
    // Where the pointer was at the event being delivered: what the mouse location is while the
    // application handles it, with no round trip to the server (a key posted from a press asks).
    std::optional<NSPoint> pointerOfEvent_;
    std::map<long, Shown> windows_;  // by window number
    double backingLastUsed_ = 0;  // clock time
    uint64_t releaseTimer_ = 0;
};
