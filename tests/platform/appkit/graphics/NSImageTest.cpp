#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// A solid PNG of the size in pixels, its top half in one colour and its bottom half in another.
void writeTwoTonePNG(const std::string& path, int width, int height, std::shared_ptr<NSColor> top,
                     std::shared_ptr<NSColor> bottom) {
    auto context = ImageGraphicsContext::create({double(width), double(height)}, 1);
    NSGraphicsContext::CurrentScope current(context);
    top->setFill();
    NSRectFill(NSMakeRect(0, height / 2.0, width, height / 2.0));
    bottom->setFill();
    NSRectFill(NSMakeRect(0, 0, width, height / 2.0));
    ASSERT_TRUE(context->writePNG(path));
}

auto red() { return NSColor::colorWithCalibratedRed(1, 0, 0, 1); }
auto green() { return NSColor::colorWithCalibratedRed(0, 1, 0, 1); }
auto blue() { return NSColor::colorWithCalibratedRed(0, 0, 1, 1); }

class NSImageInBundle : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(resources());
        writeTwoTonePNG(resources() + "/key.png", 4, 4, red(), red());
        writeTwoTonePNG(resources() + "/key@2x.png", 8, 8, green(), green());
        writeTwoTonePNG(resources() + "/only2x@2x.png", 8, 6, blue(), blue());
        writeFile(resources() + "/damaged.png", "not a picture");
        bundle = NSBundle::bundleWithPath(dir.file("Pane.prefPane"));
        ASSERT_TRUE(bundle);
    }
    std::string resources() const { return dir.file("Pane.prefPane/Contents/Resources"); }

    TempDir dir;
    std::shared_ptr<NSBundle> bundle;
};
}  // namespace

TEST_F(NSImageInBundle, FindsBothScalesAndDrawsTheOneTheContextNeeds) {
    auto image = NSImage::imageForResource("key", *bundle);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "key");
    EXPECT_EQ(image->size(), (NSSize{4, 4}));
    EXPECT_EQ(image->representations().size(), 2u);
    for (double scale : {1.0, 2.0}) {
        auto pixels = ImageGraphicsContext::create({4, 4}, scale);
        NSGraphicsContext::CurrentScope current(pixels);
        image->drawInRect(NSMakeRect(0, 0, 4, 4));
        auto p = pixels->pixelAtPoint({2, 2});
        EXPECT_EQ(p.red, scale == 1 ? 255 : 0) << scale;
        EXPECT_EQ(p.green, scale == 2 ? 255 : 0) << scale;

        auto recording = RecordingGraphicsContext::create({4, 4}, scale);
        NSGraphicsContext::CurrentScope recorded(recording);
        image->drawInRect(NSMakeRect(0, 0, 4, 4));
        ASSERT_EQ(recording->images().size(), 1u);
        EXPECT_EQ(recording->images()[0].representationScale, scale);
        EXPECT_EQ(recording->images()[0].fromRect, NSMakeRect(0, 0, 4, 4));
    }
    auto only2x = NSImage::imageForResource("only2x.png", *bundle);
    ASSERT_TRUE(only2x);
    EXPECT_EQ(only2x->size(), (NSSize{4, 3}));
}

TEST_F(NSImageInBundle, MissingOrDamagedImagesAreNone) {
    for (const char* name : {"absent", "damaged", "", "../Resources/key", ".png"})
        EXPECT_EQ(NSImage::imageForResource(name, *bundle), nullptr) << name;
    EXPECT_EQ(NSImage::imageWithContentsOfFile(resources() + "/damaged.png"), nullptr);
    EXPECT_EQ(NSImage::imageWithContentsOfFile(resources()), nullptr);  // a directory
    EXPECT_EQ(NSImage::imageWithData({0x89, 'P', 'N', 'G'}), nullptr);
    EXPECT_EQ(NSImage::imageNamed("key"), nullptr);  // not in the test program's own bundle
}

TEST_F(NSImageInBundle, ANamedImageIsFoundByNameUntilAnotherClaimsIt) {
    auto image = NSImage::imageForResource("key", *bundle);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->setName("key"));
    EXPECT_EQ(NSImage::imageNamed("key.png"), image);
    EXPECT_TRUE(image->setName("key"));  // the same image again
    auto other = NSImage::imageForResource("key", *bundle);
    EXPECT_FALSE(other->setName("key"));
    EXPECT_FALSE(other->setName("../key"));
    NSImage unowned;
    EXPECT_FALSE(unowned.setName("loose"));
    EXPECT_EQ(NSImage::imageNamed("loose"), nullptr);
}

TEST_F(NSImageInBundle, FractionBlendsOverWhatIsThere) {
    auto image = NSImage::imageForResource("key", *bundle);
    ASSERT_TRUE(image);
    auto context = ImageGraphicsContext::create({10, 10}, 2);
    NSGraphicsContext::CurrentScope current(context);
    blue()->setFill();
    NSRectFill(NSMakeRect(0, 0, 10, 10));
    image->drawInRect(NSMakeRect(0, 0, 5, 10), NSZeroRect, NSCompositeSourceOver, 0.5);
    image->drawInRect(NSMakeRect(5, 0, 5, 10), NSZeroRect, NSCompositeSourceOver, 0.0);
    auto half = context->pixelAtPoint({2, 5});
    EXPECT_NEAR(half.green, 128, 2);  // the 2x bitmap is green
    EXPECT_NEAR(half.blue, 127, 2);
    EXPECT_EQ(half.alpha, 255);
    EXPECT_EQ(context->pixelAtPoint({7, 5}), (ImageGraphicsContext::Pixel{0, 0, 255, 255}));
}

TEST_F(NSImageInBundle, PartsOfAnImageStayUprightAlsoWhenFlipped) {
    writeTwoTonePNG(resources() + "/two.png", 4, 4, red(), green());
    auto image = NSImage::imageForResource("two", *bundle);
    ASSERT_TRUE(image);
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto context = ImageGraphicsContext::create({10, 10}, 1);
        NSGraphicsContext::CurrentScope current(context);
        if (flipped) {  // as a flipped view sets itself up: y runs down from the top
            context->translateBy(0, 10);
            context->scaleBy(1, -1);
            context->setFlipped(true);
        }
        image->drawInRect(NSMakeRect(0, 0, 10, 10));
        // The red half is at the top of the context either way.
        EXPECT_EQ(context->pixelAtPoint({5, 8}).red, 255);
        EXPECT_EQ(context->pixelAtPoint({5, 2}).green, 255);
        // Only the top half of the image (y up, in its points), stretched over the whole rect.
        image->drawInRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(0, 2, 4, 2), NSCompositeCopy, 1);
        EXPECT_EQ(context->pixelAtPoint({5, 2}).red, 255);
    }
}

TEST_F(NSImageInBundle, PatternColourTilesTheImage) {
    writeTwoTonePNG(resources() + "/swatch.png", 2, 2, red(), green());
    auto swatch = NSImage::imageForResource("swatch", *bundle);
    ASSERT_TRUE(swatch);
    auto context = ImageGraphicsContext::create({8, 8}, 1);
    NSGraphicsContext::CurrentScope current(context);
    context->translateBy(3, 3);  // tiles line up with the context, not with the drawing's origin
    NSColor::colorWithPatternImage(swatch)->drawSwatchInRect(NSMakeRect(-3, -3, 8, 8));
    for (double y : {0.5, 2.5, 4.5, 6.5}) EXPECT_EQ(context->pixelAtPoint({3, y}).green, 255) << y;
    for (double y : {1.5, 3.5, 5.5, 7.5}) EXPECT_EQ(context->pixelAtPoint({3, y}).red, 255) << y;
}

// A fill far wider than the bitmap repeats its columns in order all the way along, also a bitmap
// of a width that does not divide the fill's tile; its rows line up from the context's bottom.
TEST(NSImagePattern, AWideFillRepeatsTheBitmapsColumnsAllTheWayAlong) {
    const std::shared_ptr<NSColor> columns[] = {red(), green(), blue()};
    auto bitmap = ImageGraphicsContext::create({3, 2}, 1);
    {
        NSGraphicsContext::CurrentScope current(bitmap);
        for (int x = 0; x < 3; ++x) {
            columns[x]->setFill();
            NSRectFill(NSMakeRect(x, 1, 1, 1));
        }
    }
    auto pattern = NSColor::colorWithPatternImage(bitmap->makeImage());
    auto context = ImageGraphicsContext::create({1200, 2}, 1);
    NSGraphicsContext::CurrentScope current(context);
    pattern->drawSwatchInRect(NSMakeRect(0, 0, 1200, 2));
    auto colourAt = [](const std::shared_ptr<NSColor>& c) {
        return ImageGraphicsContext::Pixel{uint8_t(c->redComponent() * 255), uint8_t(c->greenComponent() * 255),
                                           uint8_t(c->blueComponent() * 255), 255};
    };
    int wrong = 0;
    for (int x = 0; x < 1200; ++x) {
        if (!(context->pixel(x, 0) == colourAt(columns[x % 3]))) ++wrong;
        if (context->pixel(x, 1).alpha != 0) ++wrong;  // the bitmap's clear bottom row
    }
    EXPECT_EQ(wrong, 0);
}

// A bundle's picture is decoded when it is first drawn, at the scale drawn: until then only its
// header has been read, and a file damaged past its header draws nothing instead of failing.
TEST_F(NSImageInBundle, APictureIsDecodedWhenFirstDrawnAtTheScaleDrawn) {
    auto image = NSImage::imageForResource("key", *bundle);
    ASSERT_TRUE(image);
    writeTwoTonePNG(resources() + "/key@2x.png", 8, 8, blue(), blue());
    std::string damaged = readFile(resources() + "/key.png").substr(0, 40);
    writeFile(resources() + "/key.png", damaged);
    for (double scale : {2.0, 1.0}) {
        auto pixels = ImageGraphicsContext::create({4, 4}, scale);
        NSGraphicsContext::CurrentScope current(pixels);
        image->drawInRect(NSMakeRect(0, 0, 4, 4));
        auto p = pixels->pixelAtPoint({2, 2});
        EXPECT_EQ(p.blue, scale == 2 ? 255 : 0) << scale;
        EXPECT_EQ(p.alpha, scale == 2 ? 255 : 0) << scale;
    }
    EXPECT_EQ(image->size(), (NSSize{4, 4}));
}
