#pragma once
// Pixels as a bitmap holds them, for code that sends them elsewhere (a window server, a status
// item's icon): rows from the top, each pixel 0xAARRGGBB premultiplied, in native byte order.
#include <cstddef>
#include <cstdint>

struct PixelRows {
    const uint32_t* data = nullptr;  // nullptr: no pixels
    size_t stride = 0;               // pixels from one row to the next
    int width = 0, height = 0;
    const uint32_t* row(int y) const { return data + size_t(y) * stride; }
};
