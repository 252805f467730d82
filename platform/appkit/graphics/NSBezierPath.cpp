/*
 * Builds paths as a PathGeometry and hands them to the thread's current graphics context to fill,
 * stroke or clip. The point-by-point methods feed appendElement and track the current point and
 * the start of the subpath beside the geometry, so a later line, curve or close knows where it
 * begins. Points that are not finite are dropped before they reach the geometry. Without a current
 * context the drawing calls do nothing.
 */
#include "platform/appkit/graphics/NSBezierPath.h"

#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> gDefaultLineWidth{1.0};

bool finitePoint(NSPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPath() { return std::make_shared<NSBezierPath>(); }

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithRect(NSRect rect) {
    auto path = bezierPath();
    path->geometry_ = PathGeometry::rectangle(rect);
    return path;
}

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithRoundedRect(NSRect rect, double xRadius, double yRadius) {
    auto path = bezierPath();
    path->geometry_ = PathGeometry::roundedRectangle(rect, xRadius, yRadius);
    return path;
}

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithOvalInRect(NSRect rect) {
    auto path = bezierPath();
    path->geometry_ = PathGeometry::oval(rect);
    return path;
}

void NSBezierPath::fillRect(NSRect rect) { bezierPathWithRect(rect)->fill(); }

void NSBezierPath::strokeRect(NSRect rect) { bezierPathWithRect(rect)->stroke(); }

void NSBezierPath::clipRect(NSRect rect) { bezierPathWithRect(rect)->addClip(); }

double NSBezierPath::defaultLineWidth() { return gDefaultLineWidth.load(); }

// A negative or non-finite width leaves the old default in place. Paths read the default when they
// are constructed, so existing ones keep their width.
void NSBezierPath::setDefaultLineWidth(double width) {
    if (std::isfinite(width) && width >= 0) gDefaultLineWidth = width;
}

void NSBezierPath::appendElement(PathElement element) {
    // Once points are added by hand the path is no longer the shape it was made as.
    geometry_.shape = PathGeometry::Shape::Other;
    geometry_.rect = {};
    geometry_.xRadius = geometry_.yRadius = 0;
    geometry_.elements.push_back(element);
}

void NSBezierPath::moveToPoint(NSPoint p) {
    if (!finitePoint(p)) return;
    appendElement({PathElement::Type::MoveTo, {p}});
    hasCurrentPoint_ = true;
    currentPoint_ = subpathStart_ = p;
}

// With no current point the line turns into a move to p, so the first of several lineToPoint calls
// adds no segment.
void NSBezierPath::lineToPoint(NSPoint p) {
    if (!finitePoint(p)) return;
    if (!hasCurrentPoint_) return moveToPoint(p);
    appendElement({PathElement::Type::LineTo, {p}});
    currentPoint_ = p;
}

// All three points are checked before anything is appended, so a rejected curve leaves no stray
// move behind. With no current point the curve starts at its first control point.
void NSBezierPath::curveToPoint(NSPoint end, NSPoint controlPoint1, NSPoint controlPoint2) {
    if (!finitePoint(end) || !finitePoint(controlPoint1) || !finitePoint(controlPoint2)) return;
    if (!hasCurrentPoint_) moveToPoint(controlPoint1);
    appendElement({PathElement::Type::CurveTo, {controlPoint1, controlPoint2, end}});
    currentPoint_ = end;
}

// The current point returns to the start of the subpath: after a move to (0,0) and lines to (10,0)
// and (10,10), closing makes (0,0) the start of the next line.
void NSBezierPath::closePath() {
    if (!hasCurrentPoint_) return;
    appendElement({PathElement::Type::ClosePath, {}});
    currentPoint_ = subpathStart_;
}

void NSBezierPath::removeAllPoints() {
    geometry_ = {};
    hasCurrentPoint_ = false;
}

void NSBezierPath::appendBezierPathWithRect(NSRect rect) {
    PathGeometry added = PathGeometry::rectangle(rect);
    if (added.isEmpty()) return;
    if (geometry_.isEmpty()) {
        // An empty path takes over the rectangle's geometry whole, including its shape data; going
        // through appendElement would reset the shape to Other.
        geometry_ = added;
    } else {
        for (const PathElement& e : added.elements) appendElement(e);
    }
    hasCurrentPoint_ = true;
    currentPoint_ = subpathStart_ = rect.origin;
}

void NSBezierPath::transformUsingAffineTransform(const NSAffineTransform& t) {
    geometry_ = geometry_.transformed(t);
    // The tracked points must move with the geometry, or the next segment would start from the
    // place before the transform.
    currentPoint_ = t.transformPoint(currentPoint_);
    subpathStart_ = t.transformPoint(subpathStart_);
}

void NSBezierPath::setLineWidth(double width) {
    if (std::isfinite(width) && width >= 0) lineWidth_ = width;
}

void NSBezierPath::fill() const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context) return;
    context->fillPath(*this, *context->state().fillColor, context->compositingOperation());
}

void NSBezierPath::stroke() const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context) return;
    context->strokePath(*this, *context->state().strokeColor);
}

void NSBezierPath::addClip() const {
    if (auto* context = NSGraphicsContext::currentContext()) context->clipToPath(*this);
}
