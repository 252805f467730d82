#include "platform/appkit/graphics/GradientCache.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/RecentCache.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
uint32_t pixelAt(cairo_surface_t* surface, int x, int y) {
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(surface) + size_t(y) * cairo_image_surface_get_stride(surface) + size_t(x) * 4, 4);
    return p;
}

// The bitmap of the key's box from a kept row (every row alike) or column (every column alike),
// each pixel copied from its row or column: the whole bitmap as it was rendered.
std::shared_ptr<cairo_surface_t> spread(cairo_surface_t* strip, int width, int height) {
    cairo_surface_t* whole = cairo_image_surface_create(cairo_image_surface_get_format(strip), width, height);
    if (cairo_surface_status(whole) != CAIRO_STATUS_SUCCESS) return adoptSurface(whole);
    cairo_surface_flush(whole);
    unsigned char* data = cairo_image_surface_get_data(whole);
    int stride = cairo_image_surface_get_stride(whole);
    bool row = cairo_image_surface_get_height(strip) == 1;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        if (row)
            std::memcpy(line, cairo_image_surface_get_data(strip), size_t(width) * 4);
        else
            std::fill_n(line, width, pixelAt(strip, 0, y));
    }
    cairo_surface_mark_dirty(whole);
    return adoptSurface(whole);
}

// The first row or column of a rendered gradient when every row (or every column) is the same;
// nullptr when neither is. A key's gradients run straight up or across, so the cache keeps a
// strip of pixels for each instead of the key's whole area.
cairo_surface_t* stripOf(cairo_surface_t* whole) {
    int width = cairo_image_surface_get_width(whole), height = cairo_image_surface_get_height(whole);
    int stride = cairo_image_surface_get_stride(whole);
    const unsigned char* data = cairo_image_surface_get_data(whole);
    bool rowsAlike = true, columnsAlike = true;
    for (int y = 1; y < height && rowsAlike; ++y)
        rowsAlike = std::memcmp(data, data + size_t(y) * stride, size_t(width) * 4) == 0;
    for (int y = 0; y < height && columnsAlike && !rowsAlike; ++y)
        for (int x = 1; x < width && columnsAlike; ++x) columnsAlike = pixelAt(whole, x, y) == pixelAt(whole, 0, y);
    if (!rowsAlike && !columnsAlike) return nullptr;
    int stripWidth = rowsAlike ? width : 1, stripHeight = rowsAlike ? 1 : height;
    cairo_surface_t* strip = cairo_image_surface_create(cairo_image_surface_get_format(whole), stripWidth, stripHeight);
    if (cairo_surface_status(strip) != CAIRO_STATUS_SUCCESS) return strip;
    cairo_surface_flush(strip);
    unsigned char* into = cairo_image_surface_get_data(strip);
    int intoStride = cairo_image_surface_get_stride(strip);
    for (int y = 0; y < stripHeight; ++y)
        std::memcpy(into + size_t(y) * intoStride, data + size_t(y) * stride, size_t(stripWidth) * 4);
    cairo_surface_mark_dirty(strip);
    return strip;
}

// The bitmap to keep for the key: its strip where there is one, else the whole rendering.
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
    cairo_surface_flush(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return adoptSurface(surface);
    if (cairo_surface_t* strip = stripOf(surface)) {
        cairo_surface_destroy(surface);
        return adoptSurface(strip);
    }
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
    auto kept = cache.find(key, [&] { return render(key); });
    if (!kept || (cairo_image_surface_get_width(kept.get()) == key.width &&
                  cairo_image_surface_get_height(kept.get()) == key.height))
        return kept;
    return spread(kept.get(), key.width, key.height);
}
