#pragma once
// Coverage masks of the shapes that controls draw again and again (a keyboard's rounded keys
// and their edge lines), rasterised once and reused: compositing through a stored mask is a
// fraction of the cost of scan-converting the curves anew. Per thread; the most recently used
// masks are kept.
#include "platform/appkit/graphics/PathGeometry.h"

#include <compare>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

class ShapeMaskCache {
public:
    // A rectangle with corner radii, in pixels relative to the mask's top-left pixel; filled, or
    // stroked as a ring of `lineWidth` when that is above zero.
    struct Key {
        double x = 0, y = 0, width = 0, height = 0, xRadius = 0, yRadius = 0, lineWidth = 0;
        auto operator<=>(const Key&) const = default;
    };
    // The mask (A8) for the key, made on first use; nullptr when the shape is too large to keep
    // or cannot be made.
    static std::shared_ptr<cairo_surface_t> mask(const Key& key);
    // Forgets this thread's masks.
    static void clear();
    static constexpr int kMaxPixels = 256 * 256;
};
