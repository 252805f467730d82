#pragma once
// Points, sizes and rectangles in points (doubles), origin at the bottom left as the desktop gives it.
#include <algorithm>
#include <cmath>

struct NSPoint {
    double x = 0, y = 0;
    bool operator==(const NSPoint&) const = default;
};

struct NSSize {
    double width = 0, height = 0;
    bool operator==(const NSSize&) const = default;
};

struct NSRect {
    NSPoint origin;
    NSSize size;
    bool operator==(const NSRect&) const = default;
};

inline NSPoint NSMakePoint(double x, double y) { return {x, y}; }
inline NSSize NSMakeSize(double w, double h) { return {w, h}; }
inline NSRect NSMakeRect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }
inline double NSMinX(const NSRect& r) { return r.origin.x; }
inline double NSMinY(const NSRect& r) { return r.origin.y; }
inline double NSMaxX(const NSRect& r) { return r.origin.x + r.size.width; }
inline double NSMaxY(const NSRect& r) { return r.origin.y + r.size.height; }
inline double NSWidth(const NSRect& r) { return r.size.width; }
inline double NSHeight(const NSRect& r) { return r.size.height; }
inline double NSMidX(const NSRect& r) { return r.origin.x + r.size.width / 2; }
inline double NSMidY(const NSRect& r) { return r.origin.y + r.size.height / 2; }
inline bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }
// The smallest rectangle with whole-number edges that contains r: origin rounded down, far edges
// rounded up. An empty rectangle gives the zero rectangle.
inline NSRect NSIntegralRect(const NSRect& r) {
    if (NSIsEmptyRect(r)) return {};
    double x0 = std::floor(NSMinX(r)), y0 = std::floor(NSMinY(r));
    return {{x0, y0}, {std::ceil(NSMaxX(r)) - x0, std::ceil(NSMaxY(r)) - y0}};
}
inline NSRect NSInsetRect(const NSRect& r, double dx, double dy) {
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}
inline bool NSPointInRect(const NSPoint& p, const NSRect& r) {
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}
// The smallest rectangle holding both; an empty one adds nothing.
inline NSRect NSUnionRect(const NSRect& a, const NSRect& b) {
    if (NSIsEmptyRect(a)) return b;
    if (NSIsEmptyRect(b)) return a;
    double x0 = std::min(NSMinX(a), NSMinX(b)), y0 = std::min(NSMinY(a), NSMinY(b));
    double x1 = std::max(NSMaxX(a), NSMaxX(b)), y1 = std::max(NSMaxY(a), NSMaxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
inline NSRect NSIntersectionRect(const NSRect& a, const NSRect& b) {
    double x0 = std::max(NSMinX(a), NSMinX(b)), y0 = std::max(NSMinY(a), NSMinY(b));
    double x1 = std::min(NSMaxX(a), NSMaxX(b)), y1 = std::min(NSMaxY(a), NSMaxY(b));
    if (x1 <= x0 || y1 <= y0) return {};
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
