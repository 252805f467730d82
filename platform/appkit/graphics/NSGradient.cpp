/*
 * Holds an ordered list of colour stops and passes it to the current context with the area to
 * paint. Each constructor runs its input through the same normalising step, so the stored stops
 * have a colour, lie within 0 to 1 and ascend by location. Drawing does nothing without a context
 * or without stops.
 */
#include "platform/appkit/graphics/NSGradient.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {
// A missing colour becomes clear and a non-finite location becomes 0. The sort must come after the
// clamping, which changes locations, and it is stable so that stops at one location keep the order
// given: red then blue at 0.5 stay in that order.
std::vector<GradientStop> normalized(std::vector<GradientStop> stops) {
    for (GradientStop& stop : stops) {
        if (!stop.color) stop.color = NSColor::clearColor();
        stop.location = std::isfinite(stop.location) ? std::clamp(stop.location, 0.0, 1.0) : 0.0;
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    return stops;
}

std::vector<GradientStop> zipped(std::vector<std::shared_ptr<NSColor>> colors, const std::vector<double>& locations) {
    std::vector<GradientStop> stops;
    for (size_t i = 0; i < colors.size(); ++i) {
        // Three colours with the single location 0.2 land at 0.2, 0.5 and 1: each missing location
        // is taken from the colour's index. A lone colour gets 0, which avoids dividing by zero.
        // Surplus locations are ignored.
        double even = colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0;
        stops.push_back({std::move(colors[i]), i < locations.size() ? locations[i] : even});
    }
    return stops;
}
}  // namespace

NSGradient::NSGradient(std::shared_ptr<NSColor> startingColor, std::shared_ptr<NSColor> endingColor)
    : stops_(normalized({{std::move(startingColor), 0.0}, {std::move(endingColor), 1.0}})) {}

NSGradient::NSGradient(std::vector<std::shared_ptr<NSColor>> colors, std::vector<double> locations)
    : stops_(normalized(zipped(std::move(colors), locations))) {}

NSGradient::NSGradient(std::vector<GradientStop> stops) : stops_(normalized(std::move(stops))) {}

std::shared_ptr<NSGradient> NSGradient::gradientWithStartingColor(std::shared_ptr<NSColor> start,
                                                                  std::shared_ptr<NSColor> end) {
    return std::make_shared<NSGradient>(std::move(start), std::move(end));
}

std::shared_ptr<NSGradient> NSGradient::gradientWithColorsAndLocations(std::vector<GradientStop> stops) {
    return std::make_shared<NSGradient>(std::move(stops));
}

void NSGradient::drawInRect(NSRect rect, double angle) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context || stops_.empty()) return;
    context->drawGradient(*this, *NSBezierPath::bezierPathWithRect(rect), rect, angle);
}

void NSGradient::drawInBezierPath(const NSBezierPath& path, double angle) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context || stops_.empty()) return;
    // The angle is applied across the path's bounding box, while the path itself limits what is
    // painted.
    context->drawGradient(*this, path, path.bounds(), angle);
}
