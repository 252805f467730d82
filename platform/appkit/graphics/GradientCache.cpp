#include "platform/appkit/graphics/GradientCache.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/RecentCache.h"

#include <cairo.h>

#include <algorithm>

namespace {
std::shared_ptr<cairo_surface_t> render(const GradientCache::Key& key) {
    bool opaque = std::all_of(key.stops.begin(), key.stops.end(), [](const auto& s) { return s[3] >= 1.0; });
    cairo_surface_t* surface =
        cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, key.width, key.height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(key.x0, key.y0, key.x1, key.y1);
    for (const auto& s : key.stops) cairo_pattern_add_color_stop_rgba(pattern, s[4], s[0], s[1], s[2], s[3]);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    return adoptSurface(surface);
}
}  // namespace

GradientCache::Key GradientCache::keyFor(const NSGradient& gradient, double x0, double y0, double x1, double y1,
                                         int width, int height) {
    Key key{{}, x0, y0, x1, y1, width, height};
    for (const GradientStop& stop : gradient.stops()) {
        const NSColor& c = *stop.color;
        key.stops.push_back({c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent(), stop.location});
    }
    return key;
}

std::shared_ptr<cairo_surface_t> GradientCache::bitmap(const Key& key) {
    if (key.width <= 0 || key.height <= 0 || key.width * key.height > kMaxPixels) return nullptr;
    // A whole keyboard: two gradients for each size of key.
    thread_local RecentCache<Key, std::shared_ptr<cairo_surface_t>> cache(256);
    return cache.find(key, [&] { return render(key); });
}
