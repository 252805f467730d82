/*
 * Converts rows of 32-bit pixels into the server's own layout. of picks the pixmap format for a
 * depth, the constructor turns the colour masks into shifts and widths, and packRow then either
 * copies a row whole or places the channels pixel by pixel. Callers size their rows with rowBytes.
 */
#include "platform/x11/X11PixelFormat.h"

#include <bit>
#include <cstring>

namespace {

int shiftOf(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int bitsOf(uint32_t mask) { return std::popcount(mask); }

}  // namespace

std::optional<X11PixelFormat> X11PixelFormat::of(const xcb_setup_t& setup, const xcb_visualtype_t& visual, uint8_t depth) {
    if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR && visual._class != XCB_VISUAL_CLASS_DIRECT_COLOR) return std::nullopt;
    for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem; xcb_format_next(&formats)) {
        const xcb_format_t& format = *formats.data;
        // The first format listed for the depth decides; if its pixel size is unsuitable, the
        // search ends there.
        if (format.depth != depth) continue;
        if (format.bits_per_pixel != 16 && format.bits_per_pixel != 24 && format.bits_per_pixel != 32) return std::nullopt;
        return X11PixelFormat(depth, format.bits_per_pixel, format.scanline_pad,
                              setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST, visual.red_mask, visual.green_mask,
                              visual.blue_mask);
    }
    return std::nullopt;
}

X11PixelFormat::X11PixelFormat(uint8_t depth, uint8_t bitsPerPixel, uint8_t scanlinePad, bool mostSignificantFirst,
                               uint32_t red, uint32_t green, uint32_t blue)
    : depth_(depth), bitsPerPixel_(bitsPerPixel), scanlinePad_(scanlinePad ? scanlinePad : 8),
      mostSignificantFirst_(mostSignificantFirst) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Depth 24 with the usual
    // masks leaves no alpha bits, depth 32 leaves 0xff000000.
    uint32_t all = depth >= 32 ? ~0u : (1u << depth) - 1;
    uint32_t alpha = all & ~(red | green | blue);
    red_ = {shiftOf(red), bitsOf(red)};
    green_ = {shiftOf(green), bitsOf(green)};
    blue_ = {shiftOf(blue), bitsOf(blue)};
    alpha_ = {shiftOf(alpha), bitsOf(alpha)};
    bool hostMostSignificantFirst = std::endian::native == std::endian::big;
    sameAsPixels_ = bitsPerPixel == 32 && mostSignificantFirst == hostMostSignificantFirst && red == 0xff0000 &&
                    green == 0xff00 && blue == 0xff && (alpha == 0 || alpha == 0xff000000u);
}

uint32_t X11PixelFormat::Channel::place(uint32_t value8) const {
    if (bits <= 0) return 0;
    // Scales by shifting: 255 in a 5-bit channel becomes 31, and in a 10-bit one 1020.
    uint32_t value = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return value << shift;
}

size_t X11PixelFormat::rowBytes(int width) const {
    size_t bits = size_t(width > 0 ? width : 0) * bitsPerPixel_;
    // Rounds up to the scanline pad: three 24-bit pixels are 72 bits, which a pad of 32 raises to
    // 96, or 12 bytes.
    return (bits + scanlinePad_ - 1) / scanlinePad_ * scanlinePad_ / 8;
}

// Writes only the pixels' bytes; any padding up to rowBytes is left as it was.
void X11PixelFormat::packRow(const uint32_t* pixels, int width, uint8_t* out) const {
    if (width <= 0) return;
    if (sameAsPixels_) {
        std::memcpy(out, pixels, size_t(width) * 4);  // at depth 24 the server ignores the alpha byte
        return;
    }
    int bytes = bitsPerPixel_ / 8;
    for (int x = 0; x < width; ++x) {
        uint32_t p = pixels[x];
        uint32_t value = red_.place((p >> 16) & 0xff) | green_.place((p >> 8) & 0xff) | blue_.place(p & 0xff) |
                         alpha_.place(p >> 24);
        uint8_t* at = out + size_t(x) * size_t(bytes);
        for (int i = 0; i < bytes; ++i) {
            // Picks which byte of the value goes out next: with two bytes a pixel, most
            // significant first sends byte 1, then byte 0.
            int byte = mostSignificantFirst_ ? bytes - 1 - i : i;
            at[i] = uint8_t(value >> (8 * byte));
        }
    }
}
