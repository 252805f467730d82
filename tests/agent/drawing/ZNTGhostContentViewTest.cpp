#include "agent/ZNTGhostContentView.h"
#include "tests/agent/drawing/AgentImages.h"

#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

namespace {

const PathGeometry kOutline = PathGeometry::roundedRectangle(NSMakeRect(0.5, 0.5, 299, 119), 4, 4);

bool holdsOutline(const std::vector<PathGeometry>& clip) {
    for (const auto& path : clip)
        if (path.shape == kOutline.shape && path.rect == kOutline.rect && path.xRadius == 4 && path.yRadius == 4)
            return true;
    return false;
}

class PanelBackground : public testing::Test {
protected:
    std::shared_ptr<RecordingGraphicsContext> draw(NSRect dirty) {
        auto context = RecordingGraphicsContext::create({300, 120});
        view->displayRectIgnoringOpacity(dirty, context.get());
        return context;
    }

    // Each test runs in a process of its own, so a test that registers nothing sees no picture.
    std::shared_ptr<NSImage> swatch = registerAgentImage("bgswatch-dark");
    std::shared_ptr<ZNTGhostContentView> view = std::make_shared<ZNTGhostContentView>(NSMakeRect(0, 0, 300, 120));
};

TEST_F(PanelBackground, PaintsThePatternInsideTheRoundedOutlineThenStrokesIt) {
    ASSERT_NE(swatch, nullptr) << "the build draws bgswatch-dark into the agent bundle";
    auto context = draw(view->bounds());
    SCOPED_TRACE(context->description());

    auto fills = context->fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].path.rect, view->bounds());
    ASSERT_NE(fills[0].color, nullptr);
    EXPECT_EQ(fills[0].color->colorSpace(), NSColor::ColorSpace::Pattern);
    EXPECT_EQ(fills[0].color->patternImage(), swatch);
    EXPECT_EQ(fills[0].operation, NSCompositeSourceOver);
    EXPECT_TRUE(holdsOutline(fills[0].clip));

    // The outline comes after the fill, outside the clip that the fill was drawn under.
    auto strokes = context->strokes();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].path.shape, PathGeometry::Shape::RoundedRect);
    EXPECT_EQ(strokes[0].path.rect, kOutline.rect);
    EXPECT_EQ(strokes[0].path.xRadius, 4);
    EXPECT_EQ(strokes[0].lineWidth, 1);
    EXPECT_TRUE(strokes[0].color->isEqual(*NSColor::darkGrayColor()));
    EXPECT_FALSE(holdsOutline(strokes[0].clip));
    std::vector<size_t> order;  // what is painted, in order
    for (const auto& op : context->operations())
        if (!std::holds_alternative<RecordedClip>(op)) order.push_back(op.index());
    EXPECT_EQ(order, (std::vector<size_t>{0, 1}));  // the fill, then the stroke
}

TEST_F(PanelBackground, PaintsOnlyTheDirtyRectangleButAlwaysTheWholeOutline) {
    auto context = draw(NSMakeRect(40, 30, 60, 20));
    auto fills = context->fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].path.rect, NSMakeRect(40, 30, 60, 20));
    ASSERT_EQ(context->strokes().size(), 1u);
    EXPECT_EQ(context->strokes()[0].path.rect, kOutline.rect);
}

TEST_F(PanelBackground, CornersStayClearAndTheInsideIsDark) {
    ASSERT_NE(swatch, nullptr);
    for (double scale : {1.0, 2.0}) {
        auto context = ImageGraphicsContext::create({300, 120}, scale);
        view->displayRectIgnoringOpacity(view->bounds(), context.get());
        EXPECT_EQ(context->pixelAtPoint({0.2, 0.2}).alpha, 0) << scale;
        EXPECT_EQ(context->pixelAtPoint({299.8, 119.8}).alpha, 0) << scale;
        auto inside = context->pixelAtPoint({150, 60});
        EXPECT_EQ(inside.alpha, 255) << scale;
        EXPECT_LT(inside.red, 60) << scale;
        // The outline's dark grey, lighter than the pattern, runs along the middle of each edge.
        auto edge = context->pixelAtPoint({150, 0.5});
        EXPECT_GT(edge.red, inside.red) << scale;
    }
}

TEST(PanelBackgroundWithoutPicture, StillGetsItsOutline) {
    auto view = std::make_shared<ZNTGhostContentView>(NSMakeRect(0, 0, 300, 120));
    auto context = RecordingGraphicsContext::create({300, 120});
    view->displayRectIgnoringOpacity(view->bounds(), context.get());
    ASSERT_EQ(context->fills().size(), 1u);
    if (!NSImage::imageNamed("bgswatch-dark")) {  // unless an earlier test in this process registered it
        EXPECT_EQ(context->fills()[0].color->alphaComponent(), 0);
    }
    EXPECT_EQ(context->strokes().size(), 1u);
}

}  // namespace
