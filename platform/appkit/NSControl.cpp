/*
 * Turns a press, drag and release into highlights, state changes and action messages for the cell
 * this control holds. mouseDown claims the process-wide tracking pointer, and later pointer events
 * and timer ticks do nothing unless this control still holds it. Release and cancel both stop the
 * timer and clear that pointer before their virtual step runs, so an action sent at the release
 * finds no tracking left to cancel. Subclasses replace the tracking steps and leave this
 * bookkeeping alone.
 */
#include "platform/appkit/NSControl.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButtonCell.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSTimer.h"

#include <cmath>

namespace {

// One pointer per process, so at most one control tracks a press at a time.
NSControl* gTrackingControl = nullptr;

NSButtonCell* asButtonCell(NSCell* cell) { return dynamic_cast<NSButtonCell*>(cell); }

// What a click does to a button's state: a radio button turns on, the other toggles flip.
void applyClickToState(NSCell& cell) {
    NSButtonCell* button = asButtonCell(&cell);
    if (!button || !button->togglesState()) return;
    // A radio button that is already on stays on, so clicking it again cannot leave its group with
    // nothing chosen.
    if (button->buttonType() == NSRadioButton) button->setState(NSOnState);
    else button->setNextState();
}

}  // namespace

// With a cell from construction on, and setCell ignoring null, the accessors can use cell_ without
// a check.
NSControl::NSControl() { NSControl::setCell(std::make_shared<NSCell>()); }

NSControl::NSControl(NSRect frame) : NSView(frame) { NSControl::setCell(std::make_shared<NSCell>()); }

// The repeat timer calls back through a raw this, so it must be cancelled here. The cell may be
// shared and outlive the control, hence the cleared back pointer, unless another view has taken
// the cell over.
NSControl::~NSControl() {
    if (gTrackingControl == this) gTrackingControl = nullptr;
    stopPeriodicTimer();
    if (cell_ && cell_->controlView() == this) cell_->setControlView(nullptr);
}

void NSControl::registerClass() {
    ClassBuilder<NSControl>("NSControl", "NSView").action("performClick:", &NSControl::performClick);
}

void NSControl::setCell(std::shared_ptr<NSCell> cell) {
    if (!cell) return;
    if (cell_ && cell_->controlView() == this) cell_->setControlView(nullptr);
    cell_ = std::move(cell);
    cell_->setControlView(this);
    setNeedsDisplay(true);
}

void NSControl::setEnabled(bool enabled) {
    cell_->setEnabled(enabled);
    if (!enabled) cancelTracking();
}

bool NSControl::sendAction(std::string_view action, NSObject* target) {
    if (action.empty()) return false;
    return NSApplication::sharedApplication()->sendAction(action, target, this);
}

void NSControl::sendOwnAction() {
    // The action may drop the last outside reference to this control or its target; both are held
    // until the send returns.
    auto keepAlive = sharedFrom(this);
    auto target = this->target();
    sendAction(action_, target.get());
}

void NSControl::performClick(NSObject*) {
    if (!isEnabled()) return;
    cell_->setHighlighted(true);
    cell_->setHighlighted(false);
    // The state changes before the action goes out, so a receiver that reads it sees the new
    // value.
    applyClickToState(*cell_);
    sendOwnAction();
}

bool NSControl::pointIsInside(NSEvent* event, NSPoint* pointInView) const {
    // A null event counts as the point (0, 0) of this view.
    NSPoint p = event ? convertPointFromView(event->locationInWindow(), nullptr) : NSPoint{};
    if (pointInView) *pointInView = p;
    return NSPointInRect(p, bounds());
}

void NSControl::mouseDown(NSEvent* event) {
    if (!isEnabled()) return;
    // A press still being tracked elsewhere is cancelled first, so that control loses its
    // highlight and its repeat timer.
    if (gTrackingControl && gTrackingControl != this) gTrackingControl->cancelTracking();
    NSPoint point;
    pointIsInside(event, &point);
    // This is set before trackingBegan because a continuous control sends its action there, and
    // that action may cancel the tracking.
    gTrackingControl = this;
    pointerInside_ = true;
    trackingBegan(point);
}

void NSControl::mouseDragged(NSEvent* event) {
    if (gTrackingControl != this) return;
    NSPoint point;
    pointerInside_ = pointIsInside(event, &point);
    trackingMoved(point, pointerInside_);
}

void NSControl::mouseUp(NSEvent* event) {
    if (gTrackingControl != this) return;
    NSPoint point;
    bool inside = pointIsInside(event, &point);
    stopPeriodicTimer();
    gTrackingControl = nullptr;
    trackingEnded(point, inside);
}

void NSControl::trackingBegan(NSPoint) {
    cell_->setHighlighted(true);
    if (!cell_->isContinuous()) return;
    // A continuous control acts at once, so a tap acts exactly once, then repeats while held.
    applyClickToState(*cell_);
    sendOwnAction();
    // If the action destroyed the control, its destructor has cleared the pointer, so this returns
    // before any member is touched.
    if (gTrackingControl != this) return;  // the action ended the tracking
    float delay = 0.4f, interval = 0.075f;
    if (NSButtonCell* button = asButtonCell(cell_.get())) button->getPeriodicDelay(&delay, &interval);
    // An infinite delay never repeats (the run loop never fires it); a negative one repeats at once.
    double firstRepeat = Clock::shared().now() + std::max(0.0, double(delay));
    // With the defaults, a press at 10.0 s acts at 10.0, 10.4 and then every 0.075 s, or at the
    // timer's minimum if that is longer. An infinite or NaN interval is passed as 0.
    double every = std::isfinite(interval) ? std::max(double(interval), NSTimer::kMinimumRepeatInterval) : 0.0;
    periodicTimer_ = RunLoop::main().addTimer(firstRepeat, every, [this] { firePeriodicAction(); });
}

void NSControl::firePeriodicAction() {
    if (gTrackingControl != this) return;
    NSWindow* window = this->window();
    // Visibility and enabling are checked again at each tick, so a held press ends even if nothing
    // else cancelled it.
    if ((window && !window->isVisible()) || isHiddenOrHasHiddenAncestor() || !isEnabled()) {
        cancelTracking();
        return;
    }
    // Outside the bounds the timer keeps running silently, and sending resumes when the pointer
    // returns. Repeats do not flip the state again.
    if (pointerInside_) sendOwnAction();
}

void NSControl::trackingMoved(NSPoint, bool inside) { cell_->setHighlighted(inside); }

void NSControl::trackingEnded(NSPoint, bool inside) {
    cell_->setHighlighted(false);
    // A continuous control has already acted at the press.
    if (!inside || cell_->isContinuous()) return;
    applyClickToState(*cell_);
    sendOwnAction();
}

void NSControl::trackingCancelled() { cell_->setHighlighted(false); }

void NSControl::cancelTracking() {
    if (gTrackingControl != this) return;
    stopPeriodicTimer();
    gTrackingControl = nullptr;
    trackingCancelled();
}

void NSControl::stopPeriodicTimer() {
    if (periodicTimer_) RunLoop::main().cancelTimer(periodicTimer_);
    periodicTimer_ = 0;
}

void NSControl::drawRect(NSRect) { cell_->drawWithFrame(bounds(), this); }

NSControl* NSControl::trackingControl() { return gTrackingControl; }

void NSControl::cancelTrackingInside(const NSView* view) {
    if (gTrackingControl && gTrackingControl->isDescendantOf(view)) gTrackingControl->cancelTracking();
}

void NSControl::cancelTrackingInWindow(const NSWindow* window) {
    if (gTrackingControl && window && gTrackingControl->window() == window) gTrackingControl->cancelTracking();
}
