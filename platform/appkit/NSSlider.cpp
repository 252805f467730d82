#include "platform/appkit/NSSlider.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>
#include <cmath>

NSSlider::NSSlider() { NSSlider::setDoubleValue(0); }

NSSlider::NSSlider(NSRect frame) : NSControl(frame) { NSSlider::setDoubleValue(0); }

void NSSlider::registerClass() { ClassBuilder<NSSlider>("NSSlider", "NSControl"); }

void NSSlider::setMinValue(double value) {
    if (!std::isfinite(value)) return;
    minValue_ = value;
    setDoubleValue(doubleValue());
}

void NSSlider::setMaxValue(double value) {
    if (!std::isfinite(value)) return;
    maxValue_ = value;
    setDoubleValue(doubleValue());
}

void NSSlider::setDoubleValue(double value) {
    double low = std::min(minValue_, maxValue_), high = std::max(minValue_, maxValue_);
    if (std::isnan(value)) value = minValue_;
    NSControl::setDoubleValue(std::clamp(value, low, high));
}

double NSSlider::knobSize() const {
    NSSize size = bounds().size;
    return std::max(0.0, std::min({kKnobSize, size.width, size.height}));
}

double NSSlider::valueAtPoint(NSPoint point) const {
    NSSize size = bounds().size;
    // The knob's centre travels from half a knob in at one end to half a knob in at the other.
    double inset = knobSize() / 2;
    double travel = (isVertical() ? size.height : size.width) - 2 * inset;
    double along = (isVertical() ? point.y : point.x) - inset;
    // A slider without room to travel has nowhere to go but its minimum.
    double fraction = travel > 0 ? std::clamp(along / travel, 0.0, 1.0) : 0.0;
    return minValue_ + fraction * (maxValue_ - minValue_);
}

void NSSlider::trackingBegan(NSPoint point) {
    cell()->setHighlighted(true);
    setDoubleValue(valueAtPoint(point));
    if (isContinuous()) sendOwnAction();
}

void NSSlider::trackingMoved(NSPoint point, bool) {
    setDoubleValue(valueAtPoint(point));
    if (isContinuous()) sendOwnAction();
}

void NSSlider::trackingEnded(NSPoint point, bool) {
    cell()->setHighlighted(false);
    setDoubleValue(valueAtPoint(point));
    sendOwnAction();
}

void NSSlider::drawRect(NSRect) {
    NSRect b = bounds();
    if (NSIsEmptyRect(b)) return;
    double span = maxValue_ - minValue_;
    double fraction = span != 0 ? (doubleValue() - minValue_) / span : 0;
    bool vertical = isVertical();
    double knob = knobSize();
    double inset = knob / 2;
    // The track runs between the knob's two end positions, so the knob stays whole at either end.
    NSRect track = vertical ? NSMakeRect(NSMidX(b) - 2, inset, 4, b.size.height - knob)
                            : NSMakeRect(inset, NSMidY(b) - 2, b.size.width - knob, 4);
    NSColor::lightGrayColor()->setFill();
    NSBezierPath::bezierPathWithRoundedRect(track, 2, 2)->fill();
    NSPoint centre = vertical ? NSMakePoint(NSMidX(b), inset + fraction * (b.size.height - knob))
                              : NSMakePoint(inset + fraction * (b.size.width - knob), NSMidY(b));
    // Half a pixel in, so the knob's outline lies inside the control too.
    NSRect knobRect = NSInsetRect({{centre.x - knob / 2, centre.y - knob / 2}, {knob, knob}}, 0.5, 0.5);
    NSColor::whiteColor()->setFill();
    auto path = NSBezierPath::bezierPathWithOvalInRect(knobRect);
    path->fill();
    NSColor::grayColor()->setStroke();
    path->stroke();
}
