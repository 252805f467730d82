#include "platform/appkit/graphics/CairoSupport.h"

#include <cairo.h>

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

std::shared_ptr<cairo_surface_t> adoptSurface(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return {surface, cairo_surface_destroy};
}
