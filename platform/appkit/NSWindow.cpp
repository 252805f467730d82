/*
 * Holds window state in this process and mirrors it to the window server. A change the desktop can
 * see is stored first and then sent by tellServer as a full snapshot with the kind of change, so
 * the fields must be current before that call. Pointer events enter through sendEvent and either
 * go to the view that took the press or drive a background drag, which ends in setFrame like other
 * frame changes. The key window is recorded by NSApplication, not here.
 */
#include "platform/appkit/NSWindow.h"

#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/WindowScreenFit.h"
#include "platform/appkit/WindowServer.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Raw pointers in creation order that own nothing. The vector is never freed, so a window
// destroyed during static destruction can still take itself out.
std::vector<NSWindow*>& liveWindows() {
    static auto* windows = new std::vector<NSWindow*>;
    return *windows;
}

long gNextWindowNumber = 1;

// Both sides must be positive because the callers divide by them; a ratio of zero by zero
// therefore means none.
bool usableRatio(NSSize s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

}  // namespace

NSWindow::NSWindow() : windowNumber_(gNextWindowNumber++) {
    WindowScreenFit::watch();
    liveWindows().push_back(this);
    backgroundColor_ = NSColor::colorWithCalibratedWhite(0.93, 1);
    setContentView(std::make_shared<NSView>());
}

NSWindow::NSWindow(NSRect contentRect, unsigned long styleMask, NSBackingStoreType, bool) : NSWindow() {
    styleMask_ = styleMask;
    // Assigned directly rather than through setFrame, so construction sends no Frame change; the
    // content view made before the frame was known is then sized to it.
    frame_ = usableFrame(contentRect);
    resizeContentView();
}

NSWindow::~NSWindow() {
    NSControl::cancelTrackingInWindow(this);
    NSApplication* app = NSApplication::sharedApplication();
    // Key status is dropped first, so the application keeps no pointer to a dead window and the
    // Closed snapshot no longer says key. The views are shared and can outlive the window, hence
    // the detaching of the tree below.
    if (app->keyWindow() == this) app->setKeyWindow(nullptr);
    if (visible_) tellServer(WindowChange::Closed);
    if (contentView_) contentView_->setWindowOfTree(nullptr);
    auto& windows = liveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void NSWindow::registerClass() {
    ClassBuilder<NSWindow>("NSWindow", "NSResponder")
        .outlet("contentView", &NSWindow::setContentView)
        .action("orderFront:", &NSWindow::orderFront)
        .action("orderOut:", &NSWindow::orderOut)
        .action("makeKeyAndOrderFront:", &NSWindow::makeKeyAndOrderFront)
        .action("performClose:", &NSWindow::performClose);
}

std::vector<std::shared_ptr<NSWindow>> NSWindow::allWindows() {
    std::vector<std::shared_ptr<NSWindow>> windows;
    for (NSWindow* window : liveWindows())
        if (auto shared = sharedFrom(window)) windows.push_back(std::move(shared));
    return windows;
}

void NSWindow::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    tellServer(WindowChange::Title);
}

void NSWindow::setFrame(NSRect frame, bool display) {
    // Cleaned before the comparison: a NaN would never equal the stored frame and would count as a
    // change every time.
    frame = usableFrame(frame);
    if (frame != frame_) {
        frame_ = frame;
        resizeContentView();
        tellServer(WindowChange::Frame);
    }
    if (display) this->display();
}

void NSWindow::setFrameOrigin(NSPoint origin) { setFrame({origin, frame_.size}, false); }

void NSWindow::setContentSize(NSSize size) { setFrame({frame_.origin, size}, false); }

NSRect NSWindow::frameForUserResize(NSRect proposed) const {
    // The width decides first, then each minimum may enlarge the result. With ratio 4:3 and
    // minimum 300x300, a proposed 200x500 becomes 200x150, then 300x225 for the width, then
    // 400x300 for the height. The height step never shrinks the width, so the width minimum still
    // holds after it.
    NSRect r = usableFrame(proposed);
    bool keepRatio = usableRatio(aspectRatio_);
    double heightPerWidth = keepRatio ? aspectRatio_.height / aspectRatio_.width : 0;
    if (keepRatio) r.size.height = r.size.width * heightPerWidth;
    double minWidth = std::isfinite(minSize_.width) ? minSize_.width : 0;
    double minHeight = std::isfinite(minSize_.height) ? minSize_.height : 0;
    if (r.size.width < minWidth) {
        r.size.width = minWidth;
        if (keepRatio) r.size.height = r.size.width * heightPerWidth;
    }
    if (r.size.height < minHeight) {
        r.size.height = minHeight;
        if (keepRatio) r.size.width = r.size.height / heightPerWidth;
    }
    return r;
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
    if (!view) view = std::make_shared<NSView>();
    if (view == contentView_) return;
    if (contentView_) {
        contentView_->setNextResponder(nullptr);
        contentView_->setWindowOfTree(nullptr);
    }
    // The new view may sit in another tree, even below the old content view, so it leaves its
    // superview before it becomes the root here. The early return above keeps the current view
    // attached when it is set again.
    view->removeFromSuperview();
    contentView_ = std::move(view);
    contentView_->setFrame({{0, 0}, frame_.size});
    contentView_->setNextResponder(this);
    contentView_->setWindowOfTree(this);
    setViewsNeedDisplay(true);
}

void NSWindow::resizeContentView() {
    if (contentView_) contentView_->setFrame({{0, 0}, contentRectForFrameRect(frame_).size});
}

void NSWindow::setLevel(long level) {
    if (level == level_) return;
    level_ = level;
    tellServer(WindowChange::Level);
}

void NSWindow::setAlphaValue(double alpha) {
    // NaN is unequal even to itself, so keeping it would report a change on every call.
    if (std::isnan(alpha)) alpha = 0;
    if (alpha == alpha_) return;
    alpha_ = alpha;
    tellServer(WindowChange::Alpha);
}

void NSWindow::orderFront(NSObject*) {
    if (visible_) {
        tellServer(WindowChange::Order);
        return;
    }
    visible_ = true;
    tellServer(WindowChange::Visibility);
}

void NSWindow::orderOut(NSObject*) {
    NSControl::cancelTrackingInWindow(this);
    pressedView_.reset();
    backgroundDrag_.reset();
    if (visible_) {
        visible_ = false;
        tellServer(WindowChange::Visibility);
    }
    NSApplication* app = NSApplication::sharedApplication();
    if (app->keyWindow() == this) {
        app->setKeyWindow(nullptr);
        tellServer(WindowChange::Key);
    }
}

void NSWindow::makeKeyAndOrderFront(NSObject* sender) {
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::makeKeyWindow() {
    if (!canBecomeKeyWindow() || isKeyWindow()) return;
    NSApplication* app = NSApplication::sharedApplication();
    // The previous key window is read before the switch and told after it, so that its snapshot
    // already says it is not key.
    NSWindow* previous = app->keyWindow();
    app->setKeyWindow(this);
    if (previous) previous->tellServer(WindowChange::Key);
    tellServer(WindowChange::Key);
}

bool NSWindow::isKeyWindow() const { return NSApplication::sharedApplication()->keyWindow() == this; }

bool NSWindow::canBecomeKeyWindow() const { return styleMask_ & (NSTitledWindowMask | NSResizableWindowMask); }

bool NSWindow::canBecomeMainWindow() const { return styleMask_ & NSTitledWindowMask; }

void NSWindow::close() {
    orderOut(nullptr);
    tellServer(WindowChange::Closed);
}

void NSWindow::performClose(NSObject*) { close(); }

void NSWindow::setBackgroundColor(std::shared_ptr<NSColor> color) {
    backgroundColor_ = std::move(color);
    setViewsNeedDisplay(true);
}

void NSWindow::setViewsNeedDisplay(bool needs) {
    // Only the step from false to true reaches the server; further requests are absorbed until the
    // flag is cleared, as display does.
    if (needs == viewsNeedDisplay_) return;
    viewsNeedDisplay_ = needs;
    if (needs) WindowServer::shared().windowNeedsDisplay(windowNumber_);
}

void NSWindow::display() {
    if (contentView_) contentView_->clearNeedsDisplayInSubtree();
    viewsNeedDisplay_ = false;
}

void NSWindow::displayIfNeeded() {
    if (viewsNeedDisplay_) display();
}

void NSWindow::drawAheadOfShowing() {
    if (!visible_) WindowServer::shared().drawAhead(snapshot());
}

std::shared_ptr<NSScreen> NSWindow::screen() const { return NSScreen::mainScreen(); }

void NSWindow::sendEvent(NSEvent* event) {
    if (!event || !contentView_) return;
    // Screen coordinates, so that a dragged window does not drag the pointer's reference along.
    NSPoint at = event->locationInWindow();
    NSPoint onScreen{frame_.origin.x + at.x, frame_.origin.y + at.y};
    switch (event->type()) {
    case NSLeftMouseDown:
        backgroundDrag_.reset();
        if (NSView* hit = contentView_->hitTest(at)) {
            if (hit->mouseDownCanMoveWindow() && startBackgroundDrag(at, onScreen)) return;
            // Recorded before mouseDown, so that a handler that orders the window out clears it
            // again. Held weakly: a view destroyed during the press gets no drag or release.
            pressedView_ = sharedFrom(hit);
            hit->mouseDown(event);
        }
        break;
    case NSLeftMouseDragged:
        if (backgroundDrag_) dragBackground(onScreen);
        else if (auto pressed = pressedView_.lock()) pressed->mouseDragged(event);
        break;
    case NSLeftMouseUp:
        backgroundDrag_.reset();
        if (auto pressed = pressedView_.lock()) {
            pressedView_.reset();
            pressed->mouseUp(event);
        }
        break;
    default:
        break;
    }
}

bool NSWindow::startBackgroundDrag(NSPoint inWindow, NSPoint onScreen) {
    // Within this distance of the edge, a borderless resizable window's background resizes it.
    constexpr double kEdge = 6;
    BackgroundDrag drag{onScreen, frame_, false, false, false, false};
    // At a width of 300, x below 6 is the left edge and x from 294 the right; a corner sets two
    // flags. With no edge hit, movableByBackground_ alone decides, and false lets sendEvent pass
    // the press to the view.
    if ((styleMask_ & NSResizableWindowMask) && !(styleMask_ & NSTitledWindowMask)) {
        drag.left = inWindow.x < kEdge;
        drag.right = inWindow.x >= frame_.size.width - kEdge;
        drag.bottom = inWindow.y < kEdge;
        drag.top = inWindow.y >= frame_.size.height - kEdge;
    }
    bool resizing = drag.left || drag.right || drag.bottom || drag.top;
    if (!resizing && !movableByBackground_) return false;
    backgroundDrag_ = drag;
    return true;
}

void NSWindow::dragBackground(NSPoint onScreen) {
    const BackgroundDrag& drag = *backgroundDrag_;
    // Offsets count from the press and apply to the frame of that moment, not the current one, so
    // a limit hit on the way leaves no drift when the pointer comes back.
    double dx = onScreen.x - drag.pressedAt.x, dy = onScreen.y - drag.pressedAt.y;
    NSRect start = drag.frame;
    if (!(drag.left || drag.right || drag.bottom || drag.top)) {
        setFrameOrigin({start.origin.x + dx, start.origin.y + dy});
        return;
    }
    NSRect proposed = start;
    if (drag.right) proposed.size.width += dx;
    if (drag.left) proposed.size.width -= dx;
    if (drag.top) proposed.size.height += dy;
    if (drag.bottom) proposed.size.height -= dy;
    // frameForUserResize derives the height from the width, which a purely vertical drag leaves
    // alone, so the height would snap back. At 4:3 from 400x300, pulling the top up by 30 gives
    // height 330 and width 440, which yields 330 again.
    if (!drag.left && !drag.right && (drag.top || drag.bottom) && usableRatio(aspectRatio_))
        proposed.size.width = proposed.size.height * aspectRatio_.width / aspectRatio_.height;  // the height decides
    NSRect resized = frameForUserResize(proposed);
    // The edges opposite the dragged ones stay where they were.
    resized.origin.x = drag.left ? NSMaxX(start) - resized.size.width : start.origin.x;
    // Uses the size after the limits. With the bottom at 100, the top at 400, no ratio and a
    // minimum height of 200, dragging the bottom up by 150 proposes 150, gets 200 and puts the
    // origin at 200, so the top stays at 400.
    resized.origin.y = drag.bottom ? NSMaxY(start) - resized.size.height : start.origin.y;
    setFrame(resized, true);
}

WindowSnapshot NSWindow::snapshot() const {
    WindowSnapshot shown{windowNumber_, title_, frame_, alpha_, level_, visible_, isKeyWindow()};
    shown.styleMask = styleMask_;
    shown.canBecomeKey = canBecomeKeyWindow();
    // Windows from the status level up float over every space, as the menu bar does.
    shown.onEverySpace = (collectionBehavior_ & NSWindowCollectionBehaviorCanJoinAllSpaces) || level_ >= NSStatusWindowLevel;
    shown.opaque = opaque_;
    shown.movableByBackground = movableByBackground_;
    shown.aspectRatio = aspectRatio_;
    shown.minSize = minSize_;
    return shown;
}

void NSWindow::behaviourChanged() const { tellServer(WindowChange::Behaviour); }

void NSWindow::tellServer(WindowChange change) const { WindowServer::shared().windowDidChange(snapshot(), change); }
