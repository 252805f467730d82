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

double NSSlider::valueAtPoint(NSPoint point) const {
    NSSize size = bounds().size;
    double length = isVertical() ? size.height : size.width;
    double along = isVertical() ? point.y : point.x;
    // A slider without length has nowhere to go but its minimum.
    double fraction = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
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
    NSRect track = vertical ? NSMakeRect(NSMidX(b) - 2, 0, 4, b.size.height) : NSMakeRect(0, NSMidY(b) - 2, b.size.width, 4);
    NSColor::lightGrayColor()->setFill();
    NSBezierPath::bezierPathWithRoundedRect(track, 2, 2)->fill();
    double knob = std::min({12.0, b.size.width, b.size.height});
    NSPoint centre = vertical ? NSMakePoint(NSMidX(b), fraction * b.size.height) : NSMakePoint(fraction * b.size.width, NSMidY(b));
    NSRect knobRect{{centre.x - knob / 2, centre.y - knob / 2}, {knob, knob}};
    NSColor::whiteColor()->setFill();
    auto path = NSBezierPath::bezierPathWithOvalInRect(knobRect);
    path->fill();
    NSColor::grayColor()->setStroke();
    path->stroke();
}
