// A window's view tree drawn into the graphics layer's contexts: what a view clips and fills,
// and a screenshot that decodes as a picture of it.
#include "AppKitTestSupport.h"
#include "tests/support/TempDir.h"

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

// Fills its bounds with a rounded rectangle of one colour.
class SwatchView : public NSView {
public:
    using NSView::NSView;
    // Ignores the dirty rectangle and fills the whole bounds, so each draw records the same single
    // fill. The corner radius of 6 matters to the screenshot test, which looks at a pixel in the
    // corner.
    void drawRect(NSRect) override {
        NSColor::colorWithCalibratedRed(0.8, 0.1, 0.1, 1)->setFill();
        NSBezierPath::bezierPathWithRoundedRect(bounds(), 6, 6)->fill();
    }
};

TEST(ViewDrawing, AViewDrawsClippedToItsBoundsAtItsPlace) {
    auto root = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 100));
    auto container = std::make_shared<NSView>(NSMakeRect(10, 20, 80, 60));
    auto swatch = std::make_shared<SwatchView>(NSMakeRect(5, 5, 30, 20));
    // Differs from the visible swatch in its place and its hidden flag, so a second fill in the
    // recording would betray it.
    auto hidden = std::make_shared<SwatchView>(NSMakeRect(40, 5, 30, 20));
    hidden->setHidden(true);
    container->addSubview(swatch);
    container->addSubview(hidden);
    root->addSubview(container);

    auto context = RecordingGraphicsContext::create({100, 100});
    root->displayRectIgnoringOpacity(root->bounds(), context.get());

    auto fills = context->fills();
    ASSERT_EQ(fills.size(), 1u) << context->description();
    const RecordedFill& fill = fills[0];
    EXPECT_EQ(fill.path.shape, PathGeometry::Shape::RoundedRect);
    // Recorded in the root's coordinates: the container's origin (10, 20) plus the swatch's (5, 5)
    // gives (15, 25), and the size stays the same.
    EXPECT_EQ(fill.path.rect, NSMakeRect(15, 25, 30, 20));
    ASSERT_NE(fill.color, nullptr);
    EXPECT_DOUBLE_EQ(fill.color->redComponent(), 0.8);
    // The fill is drawn under the clips of its view and every view above it.
    std::vector<NSRect> clipRects;
    for (const auto& clip : fill.clip) clipRects.push_back(clip.rect);
    EXPECT_NE(std::find(clipRects.begin(), clipRects.end(), NSMakeRect(15, 25, 30, 20)), clipRects.end());
    EXPECT_NE(std::find(clipRects.begin(), clipRects.end(), NSMakeRect(10, 20, 80, 60)), clipRects.end());
    // Each state saved while walking down the tree has been restored.
    EXPECT_EQ(context->stateDepth(), 0u);
}

TEST(ViewDrawing, ALayerThatDoesNotMaskLetsSubviewsDrawOutsideItsBounds) {
    auto root = std::make_shared<NSView>(NSMakeRect(0, 0, 40, 40));
    // Spans 30 to 50 on both axes in a root that ends at 40, so a part of it hangs outside.
    auto outside = std::make_shared<SwatchView>(NSMakeRect(30, 30, 20, 20));
    root->addSubview(outside);
    // Tells whether a fill was drawn under a clip equal to the root's bounds. The context and the
    // drawn rectangle are 100 wide, larger than the root, so a clip of 40 by 40 can come from
    // nothing but the root itself.
    auto clippedTo = [&] {
        auto context = RecordingGraphicsContext::create({100, 100});
        root->displayRectIgnoringOpacity(NSMakeRect(0, 0, 100, 100), context.get());
        std::vector<NSRect> rects;
        for (const auto& fill : context->fills())
            for (const auto& clip : fill.clip) rects.push_back(clip.rect);
        return std::find(rects.begin(), rects.end(), NSMakeRect(0, 0, 40, 40)) != rects.end();
    };
    EXPECT_TRUE(clippedTo());
    // The layer has to be asked for first, since the next line uses it without a null check.
    root->setWantsLayer(true);
    root->layer()->setMasksToBounds(false);
    EXPECT_FALSE(clippedTo());
}

// Draws its title white by handing a recoloured copy back to itself, as the keyboard's key cells
// do on every draw.
class WhiteTitleCell : public NSButtonCell {
public:
    // Setting the title in the middle of a draw asks for another draw if the title changed. On the
    // next pass the stored title is already white, the new copy equals it, and the requests stop.
    // The copy is what gets drawn, because `title` may refer to the very string that was just
    // replaced.
    NSRect drawTitle(const NSAttributedString& title, NSRect frame, NSView* controlView) override {
        auto white = title.mutableCopy();
        white->addAttribute(NSForegroundColorAttributeName, NSColor::whiteColor(), {0, white->length()});
        setAttributedTitle(white);
        return NSButtonCell::drawTitle(*white, frame, controlView);
    }
};

TEST(ViewDrawing, ACellThatResetsItsTitleWhileDrawingSettlesAfterOneRedraw) {
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 60, 30));
    button->setCell(std::make_shared<WhiteTitleCell>());
    button->setTitle("A");
    auto draw = [&] {
        auto context = RecordingGraphicsContext::create({60, 30});
        button->displayRectIgnoringOpacity(button->bounds(), context.get());
        return context;
    };
    draw();
    EXPECT_TRUE(button->needsDisplay());  // the first white copy differs from the plain title
    auto second = draw();
    // The second draw cleared the request and made no new one; a cell that asked on each draw
    // would keep the window redrawing without end.
    EXPECT_FALSE(button->needsDisplay());
    ASSERT_EQ(second->texts().size(), 1u);
    EXPECT_TRUE(second->texts()[0].color->isEqual(*NSColor::whiteColor()));
}

TEST(Screenshot, ASmallWindowWithARoundedRectAndATitleDecodesAsItsPicture) {
    // Borderless, so no title bar takes part in the picture.
    auto window = std::make_shared<NSWindow>(NSMakeRect(200, 200, 60, 40), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    window->setBackgroundColor(NSColor::whiteColor());
    window->contentView()->addSubview(std::make_shared<SwatchView>(NSMakeRect(5, 5, 20, 30)));
    auto button = std::make_shared<NSButton>(NSMakeRect(30, 5, 25, 30));
    button->setTitle("Hi");
    button->setBordered(false);
    window->contentView()->addSubview(button);

    TempDir dir;
    // At scale 2 the window of 60 by 40 points becomes 120 by 80 pixels.
    ASSERT_TRUE(WindowDrawing::writePNG(*window, dir.file("shot.png"), 2));
    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file("shot.png").c_str());
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // checked before the pixels are read.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 120);
    EXPECT_EQ(cairo_image_surface_get_height(png), 80);
    // Rows are found by the stride, since cairo may pad them beyond four bytes per pixel. The data
    // belongs to the surface, so no pixel may be read after it is destroyed.
    auto pixel = [&](int x, int y) {  // ARGB32, counted from the top-left
        return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + 4 * x);
    };
    const uint32_t white = 0xffffffff;
    EXPECT_EQ(pixel(2, 2), white);          // background
    EXPECT_NE(pixel(30, 40), white);        // inside the rounded rectangle (15, 20 in points)
    // The swatch's corner is at point (5, 5), its arc's centre at (11, 11). This pixel covers 5.5
    // to 6 on both axes; even its nearest point is about 7.07 from that centre, beyond the radius
    // of 6, so antialiasing cannot tint it.
    EXPECT_EQ(pixel(11, 11), white);        // its rounded top-left corner stays background
    int inked = 0;                          // the title's glyphs
    // The loops cover the button's frame in pixels: x from 30 to 55 points is 60 to 110, y from 5
    // to 35 is 10 to 70. The button has no border, so what is not white there is text. The low
    // threshold keeps the test free of any one font.
    for (int y = 10; y < 70; ++y)
        for (int x = 60; x < 110; ++x) inked += pixel(x, y) != white;
    EXPECT_GT(inked, 10);
    cairo_surface_destroy(png);
}

TEST(Screenshot, AZeroSizeWindowRendersNothingAndWritesNoFile) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 0, 0), NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    window->contentView()->addSubview(std::make_shared<SwatchView>(NSMakeRect(0, 0, 10, 10)));
    // The image object exists even for an empty window and reports a width of 0. The subview has a
    // size of its own, so it is the window's size that decides.
    auto image = WindowDrawing::image(*window, 2);
    EXPECT_EQ(image->pixelWidth(), 0);
    TempDir dir;
    EXPECT_FALSE(WindowDrawing::writePNG(*window, dir.file("none.png")));
}

}  // namespace
