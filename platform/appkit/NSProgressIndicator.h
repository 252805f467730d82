/*
 * Declares a view whose look depends on a few plain fields that drawRect reads afresh on each
 * call.
 */
#pragma once
// A progress bar or spinner: a value in a range, or indeterminate while animating. Main thread only.
#include "platform/appkit/NSView.h"

class NSProgressIndicator : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    void startAnimation(NSObject* sender);
    void stopAnimation(NSObject* sender);
    bool isAnimating() const { return animating_; }

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate) { indeterminate_ = indeterminate; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(bool displayed) { displayedWhenStopped_ = displayed; }
    double minValue() const { return minValue_; }
    void setMinValue(double value) { minValue_ = value; }
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value) { maxValue_ = value; }
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);

    void drawRect(NSRect dirtyRect) override;

private:
    bool animating_ = false;
    // While this is true the value and range do not affect the drawing, so a measured bar needs
    // setIndeterminate(false).
    bool indeterminate_ = true;
    // When false, a stopped indicator draws nothing, not even its track.
    bool displayedWhenStopped_ = true;
    double minValue_ = 0;
    double maxValue_ = 100;
    // May lie outside minValue_ to maxValue_, as the setter does not clamp it.
    double value_ = 0;
};
