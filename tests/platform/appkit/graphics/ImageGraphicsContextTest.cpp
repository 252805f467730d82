/*
 * Draws into bitmap contexts and checks the resulting pixels, both in memory and through a written
 * PNG. A test makes a context current first, because the static AppKit-style calls that follow
 * find their target there and not through an argument. Positions given as points have y running up
 * from the bottom, while pixel rows count down from the top, so the two kinds of lookup must not
 * be mixed. The last test draws shapes twice, once as recognised shapes and once rebuilt by
 * byHand, and bounds the gap with largestDifference.
 */
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "tests/support/TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace {
// A PNG read back through cairo, as any other program would read the file.
struct DecodedPNG {
    // Cairo returns a surface in an error state, not null, when the file can't be read, so ok()
    // must be asked first and the destructor can release it either way.
    explicit DecodedPNG(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~DecodedPNG() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    uint32_t alpha(int x, int y) const {
        cairo_surface_flush(surface);
        auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        // An ARGB32 pixel is one 32-bit word in the machine's byte order with alpha in the top
        // eight bits, so the shift works on any machine.
        return reinterpret_cast<const uint32_t*>(row)[x] >> 24;
    }
    cairo_surface_t* surface;
};

// The context stays current after this returns, until another one is set; the returned pointer
// lets the test read its pixels.
std::shared_ptr<ImageGraphicsContext> makeCurrent(NSSize size, double scale) {
    auto context = ImageGraphicsContext::create(size, scale);
    NSGraphicsContext::setCurrentContext(context);
    return context;
}

// The same outline built point by point, so it is drawn as any path is, not as the shape it was.
std::shared_ptr<NSBezierPath> byHand(const NSBezierPath& shape) {
    auto path = NSBezierPath::bezierPath();
    for (const PathElement& e : shape.geometry().elements) {
        if (e.type == PathElement::Type::MoveTo) path->moveToPoint(e.points[0]);
        if (e.type == PathElement::Type::LineTo) path->lineToPoint(e.points[0]);
        // The element stores both control points first and the end point last, while curveToPoint
        // wants the end point first.
        if (e.type == PathElement::Type::CurveTo) path->curveToPoint(e.points[2], e.points[0], e.points[1]);
        if (e.type == PathElement::Type::ClosePath) path->closePath();
    }
    // The width is not part of the geometry, so without this a stroke of the copy could come out
    // at another thickness.
    path->setLineWidth(shape.lineWidth());
    return path;
}

// Compared premultiplied: the colour of an almost transparent edge pixel means little.
int largestDifference(const ImageGraphicsContext& a, const ImageGraphicsContext& b) {
    // Example: red 255 at alpha 2 becomes 2, so against a clear pixel it differs by 2 and not by
    // 255.
    auto premultiplied = [](ImageGraphicsContext::Pixel p) {
        return std::array<int, 4>{p.red * p.alpha / 255, p.green * p.alpha / 255, p.blue * p.alpha / 255, p.alpha};
    };
    int largest = 0;
    // The size is taken from the first context alone, so both must have the same size in pixels.
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            auto p = premultiplied(a.pixel(x, y)), q = premultiplied(b.pixel(x, y));
            for (size_t i = 0; i < 4; ++i) largest = std::max(largest, std::abs(p[i] - q[i]));
        }
    }
    return largest;
}
}  // namespace

TEST(ImageGraphicsContext, RoundedRectPNGDecodesAtEachScale) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        TempDir dir;
        auto context = makeCurrent({80, 40}, scale);
        NSColor::colorWithCalibratedRed(0.2, 0.4, 0.8, 1)->setFill();
        NSBezierPath::bezierPathWithRoundedRect(NSMakeRect(10, 5, 60, 30), 8, 8)->fill();
        ASSERT_TRUE(context->writePNG(dir.file("key.png")));

        DecodedPNG png(dir.file("key.png"));
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(png.width(), int(80 * scale));
        EXPECT_EQ(png.height(), int(40 * scale));
        auto at = [&](double x, double y) {  // a point in the drawing's coordinates, y up
            // The row is flipped because PNG rows start at the top: the point (40, 38) is pixel
            // (40, 2) at 1x and (80, 4) at 2x.
            return png.alpha(int(x * scale), int((40 - y) * scale));
        };
        EXPECT_EQ(at(40, 20), 255u);   // the middle of the shape
        EXPECT_EQ(at(12, 20), 255u);   // near its left edge, between the corners
        // The corner's arc is centred on (18, 13) with radius 8, and this point is about 10.6
        // away, so it lies outside the curve.
        EXPECT_EQ(at(10.5, 5.5), 0u);  // its bottom-left corner is rounded off
        EXPECT_EQ(at(5, 20), 0u);      // beside it
        EXPECT_EQ(at(40, 38), 0u);     // above it: y runs up
    }
}

// At scale 2 the 4 by 4 points are 8 by 8 pixels, and the filled quarter covers columns 0 to 3 of
// rows 4 to 7.
TEST(ImageGraphicsContext, PixelsAndPNGBytesAgree) {
    auto context = makeCurrent({4, 4}, 2);
    NSColor::whiteColor()->setFill();
    NSBezierPath::fillRect(NSMakeRect(0, 0, 2, 2));  // bottom-left quarter
    EXPECT_EQ(context->pixelAtPoint({1, 1}).alpha, 255);
    EXPECT_EQ(context->pixelAtPoint({3, 3}).alpha, 0);
    EXPECT_EQ(context->pixel(0, 7).red, 255);  // the bottom row of pixels is the last
    auto image = NSImage::imageWithData(context->pngData());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->representations().at(0).pixelWidth(), 8);
}

TEST(ImageGraphicsContext, GradientRunsFromStartToEndAtTheAngle) {
    auto context = makeCurrent({10, 100}, 1);
    NSGradient gradient(NSColor::blackColor(), NSColor::whiteColor());
    gradient.drawInRect(NSMakeRect(0, 0, 10, 100), 90);  // 90 degrees: from the bottom up
    // A twentieth of the way from black to white is about 13 of 255, and 95 hundredths about 242;
    // the limits leave room for rounding and for where the pixel's centre lies.
    EXPECT_LT(context->pixelAtPoint({5, 5}).red, 30);
    EXPECT_NEAR(context->pixelAtPoint({5, 50}).red, 128, 10);
    EXPECT_GT(context->pixelAtPoint({5, 95}).red, 225);
    // Both colours are opaque, so this second gradient hides the first completely and needs no
    // fresh context.
    gradient.drawInRect(NSMakeRect(0, 0, 10, 100), 270);  // and down
    EXPECT_GT(context->pixelAtPoint({5, 5}).red, 225);
}

TEST(ImageGraphicsContext, ClipAndStateEndWithRestore) {
    auto context = makeCurrent({20, 20}, 1);
    NSGraphicsContext::saveGraphicsState();
    NSBezierPath::bezierPathWithRect(NSMakeRect(0, 0, 10, 10))->addClip();
    // Set after the save, so the restore must take back the colour as well as the clip; the last
    // check sees that as black.
    NSColor::whiteColor()->setFill();
    NSBezierPath::fillRect(NSMakeRect(0, 0, 20, 20));
    NSGraphicsContext::restoreGraphicsState();
    NSGraphicsContext::restoreGraphicsState();  // one too many: ignored
    EXPECT_EQ(context->pixelAtPoint({5, 5}).alpha, 255);
    EXPECT_EQ(context->pixelAtPoint({15, 15}).alpha, 0);
    NSBezierPath::fillRect(NSMakeRect(0, 0, 20, 20));  // unclipped now, and black again
    EXPECT_EQ(context->pixelAtPoint({15, 15}), (ImageGraphicsContext::Pixel{0, 0, 0, 255}));
}

// The key's veil relies on this: a plain rectangle fill replaces, the source-over one blends.
TEST(ImageGraphicsContext, RectFillCopiesWhereSourceOverBlends) {
    auto context = makeCurrent({20, 10}, 1);
    NSColor::whiteColor()->setFill();
    NSRectFill(NSMakeRect(0, 0, 20, 10));
    NSColor::colorWithCalibratedWhite(0, 0.5)->setFill();
    NSRectFill(NSMakeRect(0, 0, 10, 10));
    // Over opaque white, half-transparent black gives red 255 * 0.5, about 128, and alpha 0.5 + 1
    // * 0.5 = 1. The copying fill before it leaves its own alpha of about 128 and drops the white.
    NSRectFillUsingOperation(NSMakeRect(10, 0, 10, 10), NSCompositeSourceOver);
    EXPECT_NEAR(context->pixelAtPoint({5, 5}).alpha, 128, 1);
    auto blended = context->pixelAtPoint({15, 5});
    EXPECT_EQ(blended.alpha, 255);
    EXPECT_NEAR(blended.red, 128, 1);
}

// Two rounds: contexts of impossible sizes with ordinary shapes, then an ordinary context with
// impossible shapes. Finishing without a crash is part of what is tested.
TEST(ImageGraphicsContext, DegenerateSizesAndShapesNeverFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const NSSize sizes[] = {{0, 0}, {0, 10}, {10, 0}, {-5, 10}, {nan, 10}, {inf, 1}};
    TempDir dir;
    for (NSSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        // The scale is not a number here, and the context must fall back to 1.
        auto context = makeCurrent(size, nan);
        EXPECT_EQ(context->backingScaleFactor(), 1);
        NSBezierPath::bezierPathWithRoundedRect(NSMakeRect(0, 0, 10, 10), 3, 3)->fill();
        NSGradient(NSColor::blackColor(), NSColor::whiteColor()).drawInRect(NSMakeRect(0, 0, 10, 10), 90);
        // Without pixels there is nothing to encode, so writing reports failure, the data is
        // empty, a pixel lookup gives the default pixel and no image is made.
        if (context->pixelWidth() == 0 || context->pixelHeight() == 0) {
            EXPECT_FALSE(context->writePNG(dir.file("empty.png")));
            EXPECT_TRUE(context->pngData().empty());
            EXPECT_EQ(context->pixel(0, 0), ImageGraphicsContext::Pixel{});
            EXPECT_EQ(context->makeImage(), nullptr);
        }
    }

    auto context = makeCurrent({10, 10}, 2);
    NSColor::whiteColor()->set();
    // None of these encloses a finite area: an empty rectangle, a zero width, a width that is not
    // a number and an infinite origin.
    const NSRect rects[] = {NSZeroRect, NSMakeRect(5, 5, 0, 4), NSMakeRect(5, 5, nan, 4), NSMakeRect(inf, 0, 1, 1)};
    for (NSRect r : rects) {
        NSBezierPath::bezierPathWithRoundedRect(r, 3, 3)->fill();
        NSBezierPath::bezierPathWithOvalInRect(r)->stroke();
        NSGradient(NSColor::blackColor(), NSColor::whiteColor()).drawInRect(r, 90);
        NSRectFill(r);
    }
    // A transform that collapses space draws nothing and leaves the context usable.
    NSGraphicsContext::saveGraphicsState();
    // A matrix scaled by zero has no inverse, and a cairo context that is given one stays in an
    // error state, so this must not reach cairo unchecked.
    context->scaleBy(0, 0);
    NSBezierPath::fillRect(NSMakeRect(0, 0, 10, 10));
    NSBezierPath::clipRect(NSMakeRect(0, 0, 10, 10));
    NSGraphicsContext::restoreGraphicsState();
    // Still clear, so neither the odd rectangles nor the collapsed fill left a mark. The next fill
    // then shows that the collapsed transform and clip ended with the restore.
    EXPECT_EQ(context->pixelAtPoint({5, 5}).alpha, 0);
    NSBezierPath::fillRect(NSMakeRect(0, 0, 10, 10));
    EXPECT_EQ(context->pixelAtPoint({5, 5}).alpha, 255);
}

// Keys are drawn through cached masks and gradients, clips folded into fills and strokes of
// rectangles filled as rings; each must land on the pixels that plain path drawing gives.
TEST(ImageGraphicsContext, ShortcutsForKeyShapesMatchPlainPathDrawing) {
    // One way of drawing, run with the shape as it is or, when plain is true, with its copy from
    // byHand. That copy is a temporary that lives only to the end of the statement, so the lambdas
    // draw with it at once.
    struct Step {
        const char* name;
        std::function<void(const NSBezierPath& shape, bool plain)> draw;
    };
    // The gradient step captures this by reference, so it must outlive the steps.
    auto gradient = std::make_shared<NSGradient>(NSColor::blackColor(), NSColor::whiteColor());
    const Step steps[] = {
        {"fill", [](const NSBezierPath& shape, bool plain) { (plain ? *byHand(shape) : shape).fill(); }},
        {"stroke", [](const NSBezierPath& shape, bool plain) { (plain ? *byHand(shape) : shape).stroke(); }},
        {"gradient in a clip",
         [&](const NSBezierPath& shape, bool plain) {
             NSGraphicsContext::saveGraphicsState();
             NSBezierPath::clipRect(NSMakeRect(0, 0, 100, 100));  // as a view's bounds
             (plain ? *byHand(shape) : shape).addClip();
             // The bounds come from the original shape in both runs, so only the clip can make a
             // difference.
             gradient->drawInRect(shape.bounds(), 90);
             NSGraphicsContext::restoreGraphicsState();
         }},
    };
    // The first frame lies on whole pixels; the second has its left edge at 10.25 pixels at 1x and
    // 20.5 at 2x, so its edges need partial coverage.
    const NSRect frames[] = {NSMakeRect(10, 10, 60, 60), NSMakeRect(10.25, 7.5, 33.3, 20.1)};
    for (double scale : {1.0, 2.0}) {
        for (const Step& step : steps) {
            for (NSRect frame : frames) {
                for (double lineWidth : {1.0, 3.0}) {
                    SCOPED_TRACE(testing::Message() << step.name << " at " << scale << "x, width " << lineWidth
                                                    << ", x " << frame.origin.x);
                    auto shape = NSBezierPath::bezierPathWithRoundedRect(frame, 3, 3);
                    shape->setLineWidth(lineWidth);
                    std::shared_ptr<ImageGraphicsContext> drawn[2];
                    // The flag doubles as the index: 0 holds the shortcut's drawing, 1 the plain
                    // one.
                    for (bool plain : {false, true}) {
                        drawn[plain] = makeCurrent({100, 100}, scale);
                        // The colour belongs to the context, so it is set again for the new one,
                        // for fills and strokes alike.
                        NSColor::colorWithCalibratedRed(0.9, 0.6, 0.3, 1)->set();
                        step.draw(*shape, plain);
                    }
                    // Curved edges are antialiased a little differently; a shape out of place differs fully.
                    EXPECT_LE(largestDifference(*drawn[0], *drawn[1]), 40);
                    // Two blank drawings would also match, so this makes sure something was
                    // painted just inside the left edge.
                    EXPECT_GT(drawn[0]->pixelAtPoint({NSMinX(frame) + 0.25, NSMidY(frame)}).alpha, 0);
                }
            }
        }
    }
}
