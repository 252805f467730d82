/*
 * Builds rectangles, rounded rectangles and ovals as lists of path elements, and measures,
 * transforms and outlines them. Each geometry carries its elements together with a shape tag,
 * rectangle and radii that describe the same outline, so code that changes one must keep the other
 * in step. Input rectangles are first given positive sides; those that are empty or not finite
 * produce an empty geometry.
 */
#include "platform/appkit/graphics/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Control-point distance that makes a cubic Bézier a good quarter circle.
constexpr double kKappa = 0.5522847498307936;

PathElement move(double x, double y) { return {PathElement::Type::MoveTo, {{x, y}}}; }
PathElement line(double x, double y) { return {PathElement::Type::LineTo, {{x, y}}}; }
PathElement curve(NSPoint c1, NSPoint c2, NSPoint end) { return {PathElement::Type::CurveTo, {c1, c2, end}}; }
PathElement close() { return {PathElement::Type::ClosePath, {}}; }

bool usable(const NSRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width > 0 && r.size.height > 0;
}

// Rectangles with a negative side are drawn as their positive counterpart.
NSRect standardized(NSRect r) {
    // An x of 10 with a width of -4 becomes an x of 6 with a width of 4, which covers the same
    // area.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}
}  // namespace

NSRect PathGeometry::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const PathElement& e : elements) {
        // Counts only the points the element type uses; the unused ones are filler and could
        // stretch the bounds to the origin.
        int count = e.type == PathElement::Type::CurveTo ? 3 : e.type == PathElement::Type::ClosePath ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            const NSPoint& p = e.points[i];
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return any ? NSRect{{x0, y0}, {x1 - x0, y1 - y0}} : NSRect{};
}

PathGeometry PathGeometry::transformed(const NSAffineTransform& t) const {
    PathGeometry out;
    out.elements.reserve(elements.size());
    for (const PathElement& e : elements) {
        PathElement moved = e;
        for (NSPoint& p : moved.points) p = t.transformPoint(p);
        // A ClosePath has no points, so they go back to zero and it still compares equal to one
        // made by close().
        if (e.type == PathElement::Type::ClosePath) moved.points[0] = moved.points[1] = moved.points[2] = {};
        out.elements.push_back(moved);
    }
    out.shape = shape;
    if (shape == Shape::Empty || shape == Shape::Other) return out;
    if (!t.preservesRectangles()) {
        out.shape = Shape::Other;
        return out;
    }
    out.rect = t.transformRect(rect);
    // Once rectangles are known to be preserved, a zero m11 means a quarter turn: the old y radius
    // now lies along x. Radii 3 and 5 under m12 = 2, m21 = -1 become 5 and 6. The absolute values
    // keep radii positive when the transform mirrors.
    bool swapsAxes = t.m11 == 0;
    double sx = swapsAxes ? std::abs(t.m21) : std::abs(t.m11);
    double sy = swapsAxes ? std::abs(t.m12) : std::abs(t.m22);
    out.xRadius = (swapsAxes ? yRadius : xRadius) * sx;
    out.yRadius = (swapsAxes ? xRadius : yRadius) * sy;
    return out;
}

std::optional<PathGeometry> PathGeometry::strokeArea(double w) const {
    bool rect = shape == Shape::Rect;
    bool round = shape == Shape::RoundedRect && xRadius == yRadius;
    if (!(rect || round) || !(w > 0) || !std::isfinite(w)) return std::nullopt;
    double r = round ? xRadius : 0;
    // A rectangle's corners are mitred: sharp outside, as a rectangle's stroke is.
    PathGeometry area = rect ? rectangle(NSInsetRect(this->rect, -w / 2, -w / 2))
                             : roundedRectangle(NSInsetRect(this->rect, -w / 2, -w / 2), r + w / 2, r + w / 2);
    // A 10 by 10 rectangle with radius 3 and a width of 2 gives an outer outline of 12 by 12 with
    // radius 4 and an inner one of 8 by 8 with radius 2. Where half the width exceeds the radius,
    // the negative result is clamped to 0 and the inner corners are square.
    PathGeometry inner = roundedRectangle(NSInsetRect(this->rect, w / 2, w / 2), r - w / 2, r - w / 2);
    // Both outlines run the same way round, so it is the even-odd rule that leaves the middle
    // unfilled; a nonzero winding fill would cover it.
    area.elements.insert(area.elements.end(), inner.elements.begin(), inner.elements.end());
    // The tag copied from the outer outline would call the ring a solid rectangle or rounded
    // rectangle.
    area.shape = Shape::Other;
    return area;
}

PathGeometry PathGeometry::rectangle(NSRect r) {
    r = standardized(r);
    PathGeometry g;
    if (!usable(r)) return g;
    g.shape = Shape::Rect;
    g.rect = r;
    g.elements = {move(NSMinX(r), NSMinY(r)), line(NSMaxX(r), NSMinY(r)), line(NSMaxX(r), NSMaxY(r)),
                  line(NSMinX(r), NSMaxY(r)), close()};
    return g;
}

PathGeometry PathGeometry::roundedRectangle(NSRect r, double xRadius, double yRadius) {
    r = standardized(r);
    if (!usable(r)) return {};
    // The usable() check has to come first, as std::clamp needs an upper limit not below 0. A 10
    // by 4 rectangle with both radii 3 gets 3 across and 2 up; a radius that is not finite counts
    // as 0, and one zero radius makes the whole shape a plain rectangle.
    double rx = std::isfinite(xRadius) ? std::clamp(xRadius, 0.0, r.size.width / 2) : 0.0;
    double ry = std::isfinite(yRadius) ? std::clamp(yRadius, 0.0, r.size.height / 2) : 0.0;
    if (rx == 0 || ry == 0) return rectangle(r);
    PathGeometry g;
    g.shape = Shape::RoundedRect;
    g.rect = r;
    g.xRadius = rx;
    g.yRadius = ry;
    double x0 = NSMinX(r), x1 = NSMaxX(r), y0 = NSMinY(r), y1 = NSMaxY(r);
    double kx = rx * kKappa, ky = ry * kKappa;
    g.elements = {
        move(x0 + rx, y0),
        line(x1 - rx, y0),
        curve({x1 - rx + kx, y0}, {x1, y0 + ry - ky}, {x1, y0 + ry}),
        line(x1, y1 - ry),
        curve({x1, y1 - ry + ky}, {x1 - rx + kx, y1}, {x1 - rx, y1}),
        line(x0 + rx, y1),
        curve({x0 + rx - kx, y1}, {x0, y1 - ry + ky}, {x0, y1 - ry}),
        line(x0, y0 + ry),
        curve({x0, y0 + ry - ky}, {x0 + rx - kx, y0}, {x0 + rx, y0}),
        close(),
    };
    return g;
}

PathGeometry PathGeometry::oval(NSRect r) {
    r = standardized(r);
    if (!usable(r)) return {};
    // Radii of half the sides shrink the straight edges to zero length, leaving four quarter
    // curves. The radii are then cleared because the rectangle alone describes an oval.
    PathGeometry g = roundedRectangle(r, r.size.width / 2, r.size.height / 2);
    g.shape = Shape::Oval;
    g.xRadius = g.yRadius = 0;
    return g;
}
