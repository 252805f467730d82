#pragma once
// A path to fill, stroke or clip to in the current graphics context: rectangles, rounded
// rectangles, ovals, and lines and curves built point by point. Main thread (as all drawing).
#include "platform/appkit/graphics/PathGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>

class NSBezierPath : public NSObject {
public:
    NSBezierPath() = default;

    static std::shared_ptr<NSBezierPath> bezierPath();
    static std::shared_ptr<NSBezierPath> bezierPathWithRect(NSRect rect);
    // Radii are clamped to half the width and height; an empty rectangle gives an empty path.
    static std::shared_ptr<NSBezierPath> bezierPathWithRoundedRect(NSRect rect, double xRadius, double yRadius);
    static std::shared_ptr<NSBezierPath> bezierPathWithOvalInRect(NSRect rect);

    // Convenience fills and strokes of a rectangle in the current context.
    static void fillRect(NSRect rect);
    static void strokeRect(NSRect rect);
    static void clipRect(NSRect rect);

    // The width new paths start with (1.0 unless changed).
    static double defaultLineWidth();
    static void setDefaultLineWidth(double width);

    void moveToPoint(NSPoint p);
    // Lines and curves start at the current point; without one they start with a move.
    void lineToPoint(NSPoint p);
    void curveToPoint(NSPoint end, NSPoint controlPoint1, NSPoint controlPoint2);
    void closePath();
    void removeAllPoints();
    void appendBezierPathWithRect(NSRect rect);
    void transformUsingAffineTransform(const NSAffineTransform& t);

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    bool isEmpty() const { return geometry_.isEmpty(); }
    NSRect bounds() const { return geometry_.bounds(); }
    const PathGeometry& geometry() const { return geometry_; }

    // Drawing in the current context; nothing happens when there is none.
    void fill() const;    // with the fill colour and the compositing operation of the context
    void stroke() const;  // with the stroke colour and this path's line width
    void addClip() const;  // intersects the context's clip with this path

private:
    void appendElement(PathElement element);

    PathGeometry geometry_;
    double lineWidth_ = defaultLineWidth();
    bool hasCurrentPoint_ = false;
    NSPoint currentPoint_{};
    NSPoint subpathStart_{};
};
