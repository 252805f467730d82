#pragma once
// A window: frame, content view, title, level, alpha, visibility and key state, the minimum size
// and aspect ratio that constrain the user's resizing (never setFrame:display: from code), style
// masks, and the pointer events it delivers to its views. Windows have no decoration: the
// content view fills the frame. Ordering a window front never makes this application the front
// one. After a change of the screen's parameters every window is fitted into the main screen
// (WindowScreenFit). Every change the desktop can see goes to the WindowServer. Main thread only.
#include "platform/appkit/NSResponder.h"
#include "platform/foundation/NSGeometry.h"

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

class NSColor;
class NSScreen;
class NSView;
enum class WindowChange;
struct WindowSnapshot;

enum : unsigned long {
    NSBorderlessWindowMask = 0,
    NSTitledWindowMask = 1 << 0,
    NSClosableWindowMask = 1 << 1,
    NSMiniaturizableWindowMask = 1 << 2,
    NSResizableWindowMask = 1 << 3,
    NSUtilityWindowMask = 1 << 4,
    NSNonactivatingPanelMask = 1 << 7,
};

// Which spaces (desktops) a window shows on.
enum : unsigned long {
    NSWindowCollectionBehaviorDefault = 0,
    NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0,
    NSWindowCollectionBehaviorStationary = 1 << 4,
};

enum NSBackingStoreType : unsigned long { NSBackingStoreRetained = 0, NSBackingStoreNonretained = 1, NSBackingStoreBuffered = 2 };

// Window levels (the desktop's maximum level comes from CGWindowLevelForKey).
enum : long {
    NSNormalWindowLevel = 0,
    NSFloatingWindowLevel = 3,
    NSModalPanelWindowLevel = 8,
    NSMainMenuWindowLevel = 24,
    NSStatusWindowLevel = 25,
    NSPopUpMenuWindowLevel = 101,
    NSScreenSaverWindowLevel = 1000,
};

class NSWindow : public NSResponder {
public:
    NSWindow();
    // initWithContentRect:styleMask:backing:defer:
    NSWindow(NSRect contentRect, unsigned long styleMask, NSBackingStoreType backing, bool defer);
    ~NSWindow() override;

    static void registerClass();

    // Every window of the process that is owned by a shared_ptr, in creation order.
    static std::vector<std::shared_ptr<NSWindow>> allWindows();

    long windowNumber() const { return windowNumber_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    NSRect frame() const { return frame_; }
    // setFrame:display:: the frame exactly as given (negative or non-finite numbers become 0),
    // whatever the minimum size and aspect ratio say; the content view follows.
    void setFrame(NSRect frame, bool display);
    void setFrame(NSRect frame, bool display, bool animate) { (void)animate, setFrame(frame, display); }
    void setFrameOrigin(NSPoint origin);
    void setContentSize(NSSize size);
    NSRect contentRectForFrameRect(NSRect frame) const { return frame; }
    NSRect frameRectForContentRect(NSRect content) const { return content; }
    // The frame a user's resize to `proposed` ends with: the aspect ratio kept (width decides) and
    // the minimum size enforced. Zero or non-finite ratios and sizes constrain nothing.
    NSRect frameForUserResize(NSRect proposed) const;

    NSView* contentView() const { return contentView_.get(); }
    const std::shared_ptr<NSView>& sharedContentView() const { return contentView_; }
    // The view is sized to the window's content rectangle.
    void setContentView(std::shared_ptr<NSView> view);

    unsigned long styleMask() const { return styleMask_; }
    void setStyleMask(unsigned long mask) { changeBehaviour(styleMask_, mask); }
    unsigned long collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(unsigned long behavior) { changeBehaviour(collectionBehavior_, behavior); }
    long level() const { return level_; }
    void setLevel(long level);
    double alphaValue() const { return alpha_; }
    // Taken as given (no clamping); NaN counts as 0.
    void setAlphaValue(double alpha);

    NSSize aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(NSSize ratio) { changeBehaviour(aspectRatio_, ratio); }
    NSSize minSize() const { return minSize_; }
    void setMinSize(NSSize size) { changeBehaviour(minSize_, size); }

    bool isVisible() const { return visible_; }
    void orderFront(NSObject* sender);
    void orderFrontRegardless() { orderFront(nullptr); }
    // Also ends the key state and any pointer tracking in the window.
    void orderOut(NSObject* sender);
    void makeKeyAndOrderFront(NSObject* sender);
    // Makes the window the application's key window if it can become key.
    void makeKeyWindow();
    bool isKeyWindow() const;
    // True for titled or resizable windows.
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    // Orders the window out for good.
    void close();
    // performClose:: what the window's close button (or the desktop's) does.
    void performClose(NSObject* sender);

    bool canBecomeVisibleWithoutLogin() const { return visibleWithoutLogin_; }
    void setCanBecomeVisibleWithoutLogin(bool can) { visibleWithoutLogin_ = can; }
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { changeBehaviour(movableByBackground_, movable); }
    const std::shared_ptr<NSColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<NSColor> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { changeBehaviour(opaque_, opaque); }
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow) { hasShadow_ = shadow; }

    bool viewsNeedDisplay() const { return viewsNeedDisplay_; }
    // Tells the window server once, when the window first needs drawing again.
    void setViewsNeedDisplay(bool needs);
    // Marks the views as drawn (the window server draws from the view tree when it wants to).
    void display();
    void displayIfNeeded();
    // While the window is not shown: has its views drawn now, where the desktop keeps its pixels,
    // rather than when it is ordered front (the desktop of the virtual machine draws only when a
    // picture is asked for, and does nothing here).
    void drawAheadOfShowing();

    std::shared_ptr<NSScreen> screen() const;

    // Delivers a pointer event: a press to the deepest visible view under it, drags and the
    // release to the view that got the press. A press on the background (a view that lets it, not
    // a control) of a resizable window without a title bar, near its edge, resizes it as the user's
    // resize does; elsewhere on the background of a window movable by its background, it drags
    // the window.
    virtual void sendEvent(NSEvent* event);

    WindowSnapshot snapshot() const;

private:
    template <class T>
    void changeBehaviour(T& field, T value) {
        if (field == value) return;
        field = value;
        behaviourChanged();
    }
    void behaviourChanged() const;
    void tellServer(WindowChange change) const;
    bool startBackgroundDrag(NSPoint inWindow, NSPoint onScreen);
    void dragBackground(NSPoint onScreen);
    void resizeContentView();

    long windowNumber_;
    std::string title_;
    NSRect frame_{};
    std::shared_ptr<NSView> contentView_;
    unsigned long styleMask_ = NSTitledWindowMask;
    unsigned long collectionBehavior_ = 0;
    long level_ = NSNormalWindowLevel;
    double alpha_ = 1;
    NSSize aspectRatio_{};
    NSSize minSize_{};
    bool visible_ = false;
    bool visibleWithoutLogin_ = false;
    bool movableByBackground_ = false;
    std::shared_ptr<NSColor> backgroundColor_;
    bool opaque_ = true;
    bool hasShadow_ = true;
    bool viewsNeedDisplay_ = false;
    std::weak_ptr<NSView> pressedView_;
    // While the background is dragged: where the press was on the screen, the frame then, and the
    // edges that move (none: the whole window moves).
    struct BackgroundDrag {
        NSPoint pressedAt;
        NSRect frame;
        bool left, right, bottom, top;
    };
    std::optional<BackgroundDrag> backgroundDrag_;
};
