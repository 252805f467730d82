/*
 * Composes, inverts and applies 2-D affine transforms, treating a point as a row vector multiplied
 * from the left. Translation, scaling and rotation each build a one-step transform and prepend it,
 * so the step called last acts on points first. The last two methods hand the result to the
 * current graphics context and do nothing when there is none.
 */
#include "platform/appkit/graphics/NSAffineTransform.h"

#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <cmath>
#include <numbers>

namespace {
// The transform that maps p through `first`, then through `second`.
NSAffineTransform compose(const NSAffineTransform& first, const NSAffineTransform& second) {
    NSAffineTransform r;
    r.m11 = first.m11 * second.m11 + first.m12 * second.m21;
    r.m12 = first.m11 * second.m12 + first.m12 * second.m22;
    r.m21 = first.m21 * second.m11 + first.m22 * second.m21;
    r.m22 = first.m21 * second.m12 + first.m22 * second.m22;
    // The first translation passes through the second linear part: a move by 10 followed by a
    // scale of 2 gives tX = 20.
    r.tX = first.tX * second.m11 + first.tY * second.m21 + second.tX;
    r.tY = first.tX * second.m12 + first.tY * second.m22 + second.tY;
    return r;
}
}  // namespace

void NSAffineTransform::translateXBy(double dx, double dy) {
    NSAffineTransform t;
    t.tX = dx;
    t.tY = dy;
    prependTransform(t);
}

// After translateXBy(10, 0), scaleXBy(2, 2) sends (1, 1) to (2, 2) and then to (12, 2); the
// translation itself is not scaled.
void NSAffineTransform::scaleXBy(double sx, double sy) {
    NSAffineTransform t;
    t.m11 = sx;
    t.m22 = sy;
    prependTransform(t);
}

void NSAffineTransform::rotateByDegrees(double degrees) {
    double radians = degrees * std::numbers::pi / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    // Quarter turns stay exact, so rotated rectangles keep their shape.
    if (std::fmod(degrees, 90.0) == 0) {
        // cos of 90 degrees comes out near 6e-17 rather than 0, which would fail the exact zero
        // tests in preservesRectangles().
        c = std::round(c);
        s = std::round(s);
    }
    NSAffineTransform t;
    t.m11 = c;
    t.m12 = s;
    t.m21 = -s;
    t.m22 = c;
    prependTransform(t);
}

void NSAffineTransform::appendTransform(const NSAffineTransform& other) { *this = compose(*this, other); }

void NSAffineTransform::prependTransform(const NSAffineTransform& other) { *this = compose(other, *this); }

bool NSAffineTransform::invert() {
    double det = m11 * m22 - m12 * m21;
    // A NaN determinant is not equal to 0, so the finite test is needed as well.
    if (det == 0 || !std::isfinite(det)) return false;
    NSAffineTransform r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    // Undoes the translation after the inverted linear part: x -> 2x + 10 becomes x -> 0.5x - 5.
    r.tX = -(tX * r.m11 + tY * r.m21);
    r.tY = -(tX * r.m12 + tY * r.m22);
    *this = r;
    return true;
}

NSPoint NSAffineTransform::transformPoint(NSPoint p) const {
    return {m11 * p.x + m21 * p.y + tX, m12 * p.x + m22 * p.y + tY};
}

NSSize NSAffineTransform::transformSize(NSSize s) const {
    return {m11 * s.width + m21 * s.height, m12 * s.width + m22 * s.height};
}

bool NSAffineTransform::preservesRectangles() const {
    // The second case is a quarter turn, which swaps the axes.
    return (m12 == 0 && m21 == 0) || (m11 == 0 && m22 == 0);
}

NSRect NSAffineTransform::transformRect(const NSRect& r) const {
    NSPoint corners[4] = {transformPoint({NSMinX(r), NSMinY(r)}), transformPoint({NSMaxX(r), NSMinY(r)}),
                          transformPoint({NSMinX(r), NSMaxY(r)}), transformPoint({NSMaxX(r), NSMaxY(r)})};
    // A negative scale swaps the corners, so the extremes are searched: x from 0 to 10 under m11 =
    // -1 gives -10 to 0, still with a positive width.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const NSPoint& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

void NSAffineTransform::concat() const {
    if (auto* context = NSGraphicsContext::currentContext()) context->concat(*this);
}

void NSAffineTransform::set() const {
    if (auto* context = NSGraphicsContext::currentContext()) context->setTransform(*this);
}
