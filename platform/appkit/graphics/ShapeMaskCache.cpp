/*
 * Rasterises rounded rectangles or their outlines into A8 bitmaps: mask() sizes and checks the
 * request, then takes the bitmap from this thread's cache or has render() draw it.
 */
#include "platform/appkit/graphics/ShapeMaskCache.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/RecentCache.h"

#include <cairo.h>

#include <cmath>

namespace {
std::shared_ptr<cairo_surface_t> render(const ShapeMaskCache::Key& key, int width, int height) {
    NSRect rect{{key.x, key.y}, {key.width, key.height}};
    PathGeometry shape = PathGeometry::roundedRectangle(rect, key.xRadius, key.yRadius);
    std::optional<PathGeometry> ring;
    // A null result is not kept by the cache, so such a key is tried again on the next call.
    if (key.lineWidth > 0 && !(ring = shape.strokeArea(key.lineWidth))) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    appendCairoPath(cr, ring ? *ring : shape);
    // Even-odd leaves the inside of two nested outlines empty whichever way they run.
    if (ring) cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_destroy(cr);
    return adoptSurface(surface);
}

// A whole keyboard: about 80 keys of four shapes each at their own pixel offsets.
RecentCache<ShapeMaskCache::Key, std::shared_ptr<cairo_surface_t>>& masks() {
    thread_local RecentCache<ShapeMaskCache::Key, std::shared_ptr<cairo_surface_t>> cache(512);
    return cache;
}
}  // namespace

std::shared_ptr<cairo_surface_t> ShapeMaskCache::mask(const Key& key) {
    double reach = key.lineWidth / 2;
    double right = std::ceil(key.x + key.width + reach), bottom = std::ceil(key.y + key.height + reach);
    // The negated comparisons also refuse NaN, and the pixel limit keeps the casts to int in
    // range. The shape must not reach left of or above pixel 0, where the bitmap starts.
    if (!(key.width > 0 && key.height > 0) || !(right > 0 && bottom > 0) || key.x - reach < 0 || key.y - reach < 0 ||
        right * bottom > kMaxPixels)
        return nullptr;
    return masks().find(key, [&] { return render(key, int(right), int(bottom)); });
}

void ShapeMaskCache::clear() { masks().clear(); }
