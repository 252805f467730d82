#pragma once
// How the X server wants the pixels of a drawable of some depth and visual in a PutImage: bits per
// pixel, row padding, byte order and where each colour sits. Built from the connection's setup.
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>

class X11PixelFormat {
public:
    // The format of a TrueColor or DirectColor visual at the depth; nothing for a visual with a
    // colour table or a depth the server has no ZPixmap format of 16, 24 or 32 bits a pixel for.
    static std::optional<X11PixelFormat> of(const xcb_setup_t& setup, const xcb_visualtype_t& visual, uint8_t depth);
    // The same from its parts (masks of the pixel value; the alpha channel is the depth's other bits).
    X11PixelFormat(uint8_t depth, uint8_t bitsPerPixel, uint8_t scanlinePad, bool mostSignificantFirst,
                   uint32_t red, uint32_t green, uint32_t blue);

    uint8_t depth() const { return depth_; }
    size_t rowBytes(int width) const;
    // One row of premultiplied 0xAARRGGBB pixels, written as the server reads them.
    void packRow(const uint32_t* pixels, int width, uint8_t* out) const;

private:
    struct Channel {
        int shift = 0, bits = 0;
        uint32_t place(uint32_t value8) const;
    };
    uint8_t depth_, bitsPerPixel_, scanlinePad_;
    bool mostSignificantFirst_;
    Channel red_, green_, blue_, alpha_;
    bool sameAsPixels_;  // 32 bits a pixel in host order, 0x00RRGGBB: rows copy as they are
};
