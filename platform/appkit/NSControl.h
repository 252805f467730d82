#pragma once
// A view that shows a cell and acts on the user's pointer: target and action, enabled, state,
// value. Pointer input behaves like the platform's: a press highlights the control; a release
// inside sends the action (a toggle flips its state first); a continuous control sends its action
// at the press, then after the cell's periodic delay and at every interval while held, and not
// again at the release. Tracking ends at the release (anywhere), when the control is disabled,
// hidden (itself or an ancestor), leaves its window, or its window is ordered out or closed.
// A disabled control ignores the pointer. Main thread only.
#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/RunLoop.h"

#include <memory>
#include <string>
#include <string_view>

class NSWindow;

class NSControl : public NSView {
public:
    NSControl();
    explicit NSControl(NSRect frame);  // initWithFrame:
    ~NSControl() override;

    static void registerClass();

    NSControl* asControl() override { return this; }

    NSCell* cell() const { return cell_.get(); }
    const std::shared_ptr<NSCell>& sharedCell() const { return cell_; }
    // Ignored for nullptr; the cell draws in this control from now on.
    virtual void setCell(std::shared_ptr<NSCell> cell);

    // Not retained.
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }

    bool isEnabled() const { return cell_->isEnabled(); }
    virtual void setEnabled(bool enabled);
    long state() const { return cell_->state(); }
    void setState(long state) { cell_->setState(state); }
    bool isContinuous() const { return cell_->isContinuous(); }
    void setContinuous(bool continuous) { cell_->setContinuous(continuous); }

    std::string stringValue() const { return cell_->stringValue(); }
    void setStringValue(std::string value) { cell_->setStringValue(std::move(value)); }
    double doubleValue() const { return cell_->doubleValue(); }
    virtual void setDoubleValue(double value) { cell_->setDoubleValue(value); }
    float floatValue() const { return cell_->floatValue(); }
    void setFloatValue(float value) { setDoubleValue(value); }
    int intValue() const { return cell_->intValue(); }
    void setIntValue(int value) { setDoubleValue(value); }
    long integerValue() const { return cell_->integerValue(); }
    void setIntegerValue(long value) { setDoubleValue(double(value)); }

    const std::shared_ptr<NSFont>& font() const { return cell_->font(); }
    void setFont(std::shared_ptr<NSFont> font) { cell_->setFont(std::move(font)); }
    NSTextAlignment alignment() const { return cell_->alignment(); }
    void setAlignment(NSTextAlignment alignment) { cell_->setAlignment(alignment); }

    // sendAction:to:: to the target, or with no target along the responder chain (the
    // application's sendAction:to:from:). False when nothing took it.
    bool sendAction(std::string_view action, NSObject* target);
    // A click from code: as a press and a release inside (toggles flip, the action is sent once).
    virtual void performClick(NSObject* sender);

    void mouseDown(NSEvent* event) override;
    bool mouseDownCanMoveWindow() const override { return false; }
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    // True between a press and the end of its tracking.
    bool isTracking() const { return trackingControl() == this; }

    // Draws the cell in the bounds.
    void drawRect(NSRect dirtyRect) override;

    // The control whose press is being tracked, or nullptr (one pointer per process).
    static NSControl* trackingControl();
    // Ends the tracking of a control inside the view's subtree, or in the window (no action).
    static void cancelTrackingInside(const NSView* view);
    static void cancelTrackingInWindow(const NSWindow* window);

protected:
    // Tracking steps for controls that track differently (sliders, matrices); the default is the
    // button behaviour above. `point` is in this control's coordinates.
    virtual void trackingBegan(NSPoint point);
    virtual void trackingMoved(NSPoint point, bool inside);
    virtual void trackingEnded(NSPoint point, bool inside);
    // The tracking was cut short (see above): no action.
    virtual void trackingCancelled();
    // Ends the tracking of this control without an action.
    void cancelTracking();
    // Sends this control's action to its target, keeping the control alive meanwhile.
    void sendOwnAction();
    bool pointIsInside(NSEvent* event, NSPoint* pointInView) const;

private:
    void firePeriodicAction();
    void stopPeriodicTimer();

    std::shared_ptr<NSCell> cell_;
    std::weak_ptr<NSObject> target_;
    std::string action_;
    bool pointerInside_ = false;
    RunLoop::TimerId periodicTimer_ = 0;
};
