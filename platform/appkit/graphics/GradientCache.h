#pragma once
// Linear gradients rendered once and reused. A keyboard draws the same gradients into every key,
// and copying stored pixels costs a fraction of computing the gradient for each pixel again.
// Per thread; the most recently used gradients are kept.
#include "platform/appkit/graphics/NSGradient.h"

#include <array>
#include <compare>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

class GradientCache {
public:
    // A gradient in a box of pixels: its stops (red, green, blue, alpha, location) and its line
    // from (x0, y0) to (x1, y1), relative to the box's top-left pixel.
    struct Key {
        std::vector<std::array<double, 5>> stops;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int width = 0, height = 0;
        auto operator<=>(const Key&) const = default;
    };

    static Key keyFor(const NSGradient& gradient, double x0, double y0, double x1, double y1, int width, int height);
    // The bitmap for the key, made on first use; nullptr when it could not be made. A gradient
    // that changes along one side of the box only is kept as one row or column of pixels and
    // spread over the box again when asked for: filling rows costs a little more than copying a
    // kept bitmap, which a keyboard would otherwise keep whole for each size of key.
    static std::shared_ptr<cairo_surface_t> bitmap(const Key& key);
    // Bitmaps larger than this many pixels are not worth keeping; such gradients are drawn directly.
    static constexpr int kMaxPixels = 256 * 256;
};
