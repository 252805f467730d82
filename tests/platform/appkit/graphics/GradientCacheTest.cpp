/*
 * Checks that gradient bitmaps handed out by the cache match, byte for byte, what cairo paints
 * when it computes the same gradient itself. A key goes to GradientCache::bitmap, and
 * expectGradient paints the result and a freshly built linear pattern through the same paintBox,
 * so samePixels compares two surfaces of one format and size. Asking for a key twice in a row is
 * what tells a bitmap just made from one kept.
 */
#include "platform/appkit/graphics/GradientCache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {
using Stops = std::vector<std::array<double, 5>>;
// A stop holds red, green, blue, alpha and last its place along the gradient, from 0 to 1.
const Stops kOpaque = {{0.1, 0.2, 0.3, 1, 0}, {0.9, 0.8, 0.7, 1, 1}};
const Stops kSeeThrough = {{0.1, 0.2, 0.3, 0.4, 0}, {0.9, 0.8, 0.7, 1, 0.6}, {0.2, 0.9, 0.1, 0.8, 1}};

// The box's pixels, painted from `source` placed at its top-left pixel.
cairo_surface_t* paintBox(int width, int height, cairo_pattern_t* source) {
    cairo_surface_t* box = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(box);
    cairo_set_source(cr, source);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing, so it is flushed before samePixels reads the bytes directly.
    // The caller destroys the returned surface.
    cairo_surface_flush(box);
    return box;
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const unsigned char* rowA = cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a);
        const unsigned char* rowB = cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b);
        // Four bytes per ARGB32 pixel; the rest of the stride is padding and may differ.
        if (std::memcmp(rowA, rowB, size_t(width) * 4) != 0) return false;
    }
    return true;
}
// The bitmap, painted into a box of its size, against the gradient cairo computes across the box.
void expectGradient(const GradientCache::Key& key, cairo_surface_t* bitmap) {
    cairo_pattern_t* fromBitmap = cairo_pattern_create_for_surface(bitmap);
    cairo_pattern_t* computed = cairo_pattern_create_linear(key.x0, key.y0, key.x1, key.y1);
    for (const auto& s : key.stops) cairo_pattern_add_color_stop_rgba(computed, s[4], s[0], s[1], s[2], s[3]);
    // Pixels beyond the end points take the nearest stop's colour: in a gradient from x 48.2 to
    // 1.3, the column centred on 0.5 gets the last stop.
    cairo_pattern_set_extend(computed, CAIRO_EXTEND_PAD);
    cairo_surface_t* drawn = paintBox(key.width, key.height, fromBitmap);
    cairo_surface_t* expected = paintBox(key.width, key.height, computed);
    EXPECT_TRUE(samePixels(drawn, expected, key.width, key.height));
    for (auto* surface : {drawn, expected}) cairo_surface_destroy(surface);
    for (auto* pattern : {fromBitmap, computed}) cairo_pattern_destroy(pattern);
}
}  // namespace

// A gradient from the cache, first made or kept (as a strip where it runs straight up or across),
// has the pixels of the gradient computed across the whole box.
TEST(GradientCache, BitmapIsTheGradientAcrossItsBox) {
    struct Case {
        const char* name;
        GradientCache::Key key;
    };
    const Case cases[] = {
        {"up", {kOpaque, 20.5, 40, 20.5, 0, 41, 40}},
        {"down, half a pixel in", {kOpaque, 3, 0.5, 3, 29.5, 33, 30}},
        {"across", {kOpaque, 0, 7, 50, 7, 50, 12}},
        {"across, see-through stops", {kSeeThrough, 48.2, 3, 1.3, 3, 49, 8}},
        {"slanted", {kOpaque, 0, 0, 30, 20, 30, 20}},
        {"up, see-through stops", {kSeeThrough, 5, 25, 5, 0, 10, 25}},
    };
    for (const Case& c : cases) {
        for (bool kept : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (kept ? ", kept" : ", made"));
            auto bitmap = GradientCache::bitmap(c.key);
            ASSERT_TRUE(bitmap);
            ASSERT_EQ(cairo_image_surface_get_width(bitmap.get()), c.key.width);
            ASSERT_EQ(cairo_image_surface_get_height(bitmap.get()), c.key.height);
            expectGradient(c.key, bitmap.get());
        }
    }
}
