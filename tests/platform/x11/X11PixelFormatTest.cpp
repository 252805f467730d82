// The pixels of a window as each kind of X server takes them in a PutImage.
#include "platform/x11/X11PixelFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Case {
    const char* name;
    X11PixelFormat format;
    uint32_t pixel;  // premultiplied 0xAARRGGBB
    std::vector<uint8_t> bytes;
};

TEST(X11PixelFormat, EachServerFormatGetsThePixelItReads) {
    const Case cases[] = {
        {"depth 24, 32 bits a pixel, least significant byte first", {24, 32, 32, false, 0xff0000, 0xff00, 0xff},
         0xff102030, {0x30, 0x20, 0x10, 0xff}},
        {"depth 32 with alpha", {32, 32, 32, false, 0xff0000, 0xff00, 0xff}, 0x80402010, {0x10, 0x20, 0x40, 0x80}},
        {"depth 24, most significant byte first", {24, 32, 32, true, 0xff0000, 0xff00, 0xff}, 0xff102030,
         {0x00, 0x10, 0x20, 0x30}},
        {"blue and red swapped", {24, 32, 32, false, 0xff, 0xff00, 0xff0000}, 0xff102030, {0x10, 0x20, 0x30, 0x00}},
        {"depth 16, five-six-five", {16, 16, 32, false, 0xf800, 0x07e0, 0x001f}, 0xffff8040, {0x08, 0xfc}},
        {"depth 16, most significant byte first", {16, 16, 32, true, 0xf800, 0x07e0, 0x001f}, 0xffff8040, {0xfc, 0x08}},
        {"24 bits a pixel, packed", {24, 24, 32, false, 0xff0000, 0xff00, 0xff}, 0xff102030, {0x30, 0x20, 0x10}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.bytes.size());
        c.format.packRow(&c.pixel, 1, out.data());
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(X11PixelFormat, RowsArePaddedAsTheServerSays) {
    X11PixelFormat packed(24, 24, 32, false, 0xff0000, 0xff00, 0xff);
    EXPECT_EQ(packed.rowBytes(1), 4u);  // 3 bytes, padded to 32 bits
    EXPECT_EQ(packed.rowBytes(4), 12u);
    X11PixelFormat sixteen(16, 16, 32, false, 0xf800, 0x07e0, 0x001f);
    EXPECT_EQ(sixteen.rowBytes(3), 8u);
    EXPECT_EQ(sixteen.rowBytes(0), 0u);
}

}  // namespace
