#pragma once
// A linear gradient of colours at locations from 0 to 1, drawn into a rectangle or a path at an
// angle: 0 degrees runs from the left edge to the right, 90 from the bottom up, 270 from the top
// down; the first and last colours cover the corners that the gradient line does not reach.
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <vector>

class NSBezierPath;

struct GradientStop {
    std::shared_ptr<NSColor> color;
    double location = 0;
};

class NSGradient : public NSObject {
public:
    // Start at location 0, end at location 1.
    NSGradient(std::shared_ptr<NSColor> startingColor, std::shared_ptr<NSColor> endingColor);
    // Locations are clamped to 0...1 and sorted; colours without locations are spaced evenly.
    NSGradient(std::vector<std::shared_ptr<NSColor>> colors, std::vector<double> locations);
    explicit NSGradient(std::vector<GradientStop> stops);

    static std::shared_ptr<NSGradient> gradientWithStartingColor(std::shared_ptr<NSColor> start,
                                                                 std::shared_ptr<NSColor> end);
    static std::shared_ptr<NSGradient> gradientWithColorsAndLocations(std::vector<GradientStop> stops);

    const std::vector<GradientStop>& stops() const { return stops_; }
    size_t numberOfColorStops() const { return stops_.size(); }

    // Draws into the rectangle (clipped to it) or into the path (clipped to it, the gradient
    // spanning the path's bounds), in the current context.
    void drawInRect(NSRect rect, double angle) const;
    void drawInBezierPath(const NSBezierPath& path, double angle) const;

private:
    std::vector<GradientStop> stops_;
};
