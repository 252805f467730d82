/*
 * Replays stored path elements as cairo calls, gives surfaces a shared owner, and exposes an image
 * surface's memory as rows of 32-bit pixels.
 */
#include "platform/appkit/graphics/CairoSupport.h"

#include <cairo.h>

void appendCairoPath(cairo_t* cr, const PathGeometry& path) {
    // Drops whatever path cr already held, so the fill or clip that follows sees this one alone.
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

std::shared_ptr<cairo_surface_t> adoptSurface(cairo_surface_t* surface) {
    // cairo reports a failed creation through the status of a non-null surface, so a null check
    // would miss it.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return {surface, cairo_surface_destroy};
}

PixelRows pixelRowsOf(cairo_surface_t* surface) {
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return {};
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return {};
    // The stride arrives in bytes and is passed on in pixels: 400 becomes 100.
    return {reinterpret_cast<const uint32_t*>(data), size_t(cairo_image_surface_get_stride(surface)) / 4,
            cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}
