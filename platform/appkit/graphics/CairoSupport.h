#pragma once
// Small pieces that every cairo user of the drawing layer needs: paths handed to cairo and
// surfaces owned by shared_ptr.
#include "platform/appkit/graphics/PathGeometry.h"
#include "platform/appkit/graphics/PixelRows.h"

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Adds the path's elements to cairo's current path, in cairo's current user space.
void appendCairoPath(cairo_t* cr, const PathGeometry& path);

// The surface, destroyed with its last owner; nullptr (and the surface destroyed at once) when
// cairo could not make it.
std::shared_ptr<cairo_surface_t> adoptSurface(cairo_surface_t* surface);

// An ARGB32 image surface's pixels, flushed; none for another format or a surface without pixels.
PixelRows pixelRowsOf(cairo_surface_t* surface);
