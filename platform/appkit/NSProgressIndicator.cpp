/*
 * Draws a grey track with a darker bar over the share of the range that is done. Starting,
 * stopping and a new value only store state and ask for a redraw; drawRect works out the bar from
 * that state.
 */
#include "platform/appkit/NSProgressIndicator.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>
#include <cmath>

void NSProgressIndicator::registerClass() {
    ClassBuilder<NSProgressIndicator>("NSProgressIndicator", "NSView")
        .action("startAnimation:", &NSProgressIndicator::startAnimation)
        .action("stopAnimation:", &NSProgressIndicator::stopAnimation);
}

void NSProgressIndicator::startAnimation(NSObject*) {
    if (animating_) return;
    animating_ = true;
    setNeedsDisplay(true);
}

void NSProgressIndicator::stopAnimation(NSObject*) {
    if (!animating_) return;
    animating_ = false;
    setNeedsDisplay(true);
}

void NSProgressIndicator::setDoubleValue(double value) {
    // NaN and infinities leave the old value in place. A value outside the range is kept as given
    // and clamped only when drawn.
    if (!std::isfinite(value) || value == value_) return;
    value_ = value;
    setNeedsDisplay(true);
}

void NSProgressIndicator::drawRect(NSRect) {
    NSRect b = bounds();
    if (NSIsEmptyRect(b) || (!animating_ && !displayedWhenStopped_)) return;
    NSColor::lightGrayColor()->setFill();
    NSBezierPath::bezierPathWithRoundedRect(b, 3, 3)->fill();
    double span = maxValue_ - minValue_;
    // Indeterminate means full while animating, else empty. In a range of 0 to 100, 25 gives 0.25;
    // an empty or reversed range gives 0, which avoids dividing by zero.
    double fraction = indeterminate_ ? (animating_ ? 1.0 : 0.0) : span > 0 ? std::clamp((value_ - minValue_) / span, 0.0, 1.0) : 0.0;
    if (fraction <= 0) return;
    NSColor::grayColor()->setFill();
    NSBezierPath::bezierPathWithRoundedRect({{0, 0}, {b.size.width * fraction, b.size.height}}, 3, 3)->fill();
}
