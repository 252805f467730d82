#pragma once
// The geometry of a path as a value: its elements and, when it was made as one, the rectangle,
// rounded rectangle or oval it is. Paths keep that shape through axis-aligned transforms, so a
// recording can report "a rounded rect with radius 3" instead of a list of curve points.
#include "platform/appkit/graphics/NSAffineTransform.h"
#include "platform/foundation/NSGeometry.h"

#include <optional>
#include <vector>

struct PathElement {
    enum class Type { MoveTo, LineTo, CurveTo, ClosePath };
    Type type = Type::MoveTo;
    // MoveTo/LineTo: points[0]; CurveTo: control 1, control 2, end point.
    NSPoint points[3] = {};
    bool operator==(const PathElement&) const = default;
};

struct PathGeometry {
    enum class Shape { Empty, Rect, RoundedRect, Oval, Other };

    Shape shape = Shape::Empty;
    NSRect rect{};  // Rect, RoundedRect and Oval: the rectangle they were made from
    double xRadius = 0, yRadius = 0;  // RoundedRect: the radii after clamping to half the sides
    std::vector<PathElement> elements;

    bool isEmpty() const { return elements.empty(); }
    // The smallest rectangle holding every point, control points included.
    NSRect bounds() const;
    // The same geometry in another coordinate space. Shapes survive axis-aligned transforms;
    // anything else becomes Other.
    PathGeometry transformed(const NSAffineTransform& t) const;
    // The area that a stroke of this width covers, as a path to fill with the even-odd rule: the
    // ring between the outline grown and shrunk by half the width. Only for rectangles and
    // rounded rectangles with equal radii (the offset of a circular corner is a circular corner),
    // and widths above zero; nothing for other paths.
    std::optional<PathGeometry> strokeArea(double width) const;

    static PathGeometry rectangle(NSRect r);
    static PathGeometry roundedRectangle(NSRect r, double xRadius, double yRadius);
    static PathGeometry oval(NSRect r);
};
