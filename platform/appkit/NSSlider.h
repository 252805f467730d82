#pragma once
// A slider between a minimum and a maximum: the value always lies in that range. A press or drag
// moves the value to the pointer (a continuous slider sends its action on every move); the
// release sends the action. Main thread only.
#include "platform/appkit/NSControl.h"

class NSSlider : public NSControl {
public:
    NSSlider();
    explicit NSSlider(NSRect frame);  // initWithFrame:

    static void registerClass();

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    // Clamped to the range; NaN counts as the minimum.
    void setDoubleValue(double value) override;
    // Taller than wide.
    bool isVertical() const { return frame().size.height > frame().size.width; }

    // The round knob's diameter (less in a smaller slider). Its centre lies half a knob in from
    // either end at the minimum and the maximum.
    static constexpr double kKnobSize = 12;
    double knobSize() const;
    // The value a pointer at this point (in the slider's coordinates) stands for: that of the knob
    // centred there.
    double valueAtPoint(NSPoint point) const;

    void drawRect(NSRect dirtyRect) override;

protected:
    void trackingBegan(NSPoint point) override;
    void trackingMoved(NSPoint point, bool inside) override;
    void trackingEnded(NSPoint point, bool inside) override;

private:
    double minValue_ = 0;
    double maxValue_ = 1;
};
