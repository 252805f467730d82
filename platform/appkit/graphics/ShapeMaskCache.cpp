#include "platform/appkit/graphics/ShapeMaskCache.h"

#include <cairo.h>

#include "platform/appkit/graphics/RecentCache.h"

#include <cmath>

namespace {
std::shared_ptr<cairo_surface_t> render(const ShapeMaskCache::Key& key, int width, int height) {
    NSRect rect{{key.x, key.y}, {key.width, key.height}};
    PathGeometry shape = PathGeometry::roundedRectangle(rect, key.xRadius, key.yRadius);
    std::optional<PathGeometry> ring;
    if (key.lineWidth > 0 && !(ring = shape.strokeArea(key.lineWidth))) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    appendCairoPath(cr, ring ? *ring : shape);
    if (ring) cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return {surface, cairo_surface_destroy};
}
}  // namespace

std::shared_ptr<cairo_surface_t> ShapeMaskCache::mask(const Key& key) {
    double reach = key.lineWidth / 2;
    double right = std::ceil(key.x + key.width + reach), bottom = std::ceil(key.y + key.height + reach);
    if (!(key.width > 0 && key.height > 0) || !(right > 0 && bottom > 0) || key.x - reach < 0 || key.y - reach < 0 ||
        right * bottom > kMaxPixels)
        return nullptr;
    // A whole keyboard: about 80 keys of four shapes each at their own pixel offsets.
    thread_local RecentCache<Key, std::shared_ptr<cairo_surface_t>> cache(512);
    return cache.find(key, [&] { return render(key, int(right), int(bottom)); });
}

void appendCairoPath(cairo_t* cr, const PathGeometry& path) {
    cairo_new_path(cr);
    for (const PathElement& e : path.elements) {
        switch (e.type) {
        case PathElement::Type::MoveTo: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
        case PathElement::Type::LineTo: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
        case PathElement::Type::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case PathElement::Type::ClosePath: cairo_close_path(cr); break;
        }
    }
}
