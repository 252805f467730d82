/*
 * Draws into a context that records operations instead of painting, then checks the lists of
 * clips, fills and strokes it gives back. Geometry is recorded in the context's coordinates, after
 * the transform in force at the time of the call, so expected rectangles are the drawn ones moved
 * or scaled. A fill or stroke also carries the clips that applied to it, which lets the tests see
 * where a saved state ended. As the drawing calls are static, a context must be made current
 * before them.
 */
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

namespace {
// The caller's pointer keeps the recording readable even after another context, or none, is made
// current.
std::shared_ptr<RecordingGraphicsContext> makeCurrent() {
    auto context = RecordingGraphicsContext::create({100, 100});
    NSGraphicsContext::setCurrentContext(context);
    return context;
}

// The rectangle must match exactly; the radii may differ by the last few bits, as scaling can
// round them.
void expectRoundedRect(const PathGeometry& path, NSRect rect, double radius) {
    EXPECT_EQ(path.shape, PathGeometry::Shape::RoundedRect);
    EXPECT_EQ(path.rect, rect);
    EXPECT_DOUBLE_EQ(path.xRadius, radius);
    EXPECT_DOUBLE_EQ(path.yRadius, radius);
}
}  // namespace

// The drawing steps of a key: a clipped gradient base, a clipped face, an edge line.
TEST(RecordingGraphicsContext, ShowsClipsFillsAndStrokesInContextCoordinates) {
    auto context = makeCurrent();
    context->translateBy(20, 10);  // as a view drawn at (20, 10) in its window
    NSRect frame = NSMakeRect(0, 0, 60, 60);
    auto base = NSBezierPath::bezierPathWithRoundedRect(frame, 3, 3);
    NSGraphicsContext::saveGraphicsState();
    base->addClip();
    NSGradient(NSColor::colorWithDeviceWhite(0.2, 1), NSColor::colorWithDeviceWhite(0.21, 1))
        .drawInRect(base->bounds(), 90);
    NSGraphicsContext::restoreGraphicsState();

    NSGraphicsContext::saveGraphicsState();
    auto face = NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 2, 2), 3, 3);
    face->addClip();
    NSColor::colorWithDeviceRed(0.2705, 0.2313, 0.3686, 1)->set();
    face->fill();
    NSGraphicsContext::restoreGraphicsState();

    NSColor::colorWithDeviceWhite(0.12, 1)->setStroke();
    // Inset by 1.5 and moved by (20, 10), the 60-point frame is recorded at (21.5, 11.5) with
    // sides of 57.
    NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 1.5, 1.5), 3, 3)->stroke();

    SCOPED_TRACE(context->description());
    auto clips = context->clips();
    ASSERT_EQ(clips.size(), 2u);
    expectRoundedRect(clips[0].path, NSMakeRect(20, 10, 60, 60), 3);

    auto fills = context->fills();
    // The gradient counts as a fill, so it comes first and the face's plain colour second, in
    // drawing order.
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_TRUE(fills[0].gradient);
    EXPECT_EQ(fills[0].gradient->angle, 90);
    EXPECT_EQ(fills[0].gradient->rect, NSMakeRect(20, 10, 60, 60));
    ASSERT_EQ(fills[0].gradient->stops.size(), 2u);
    EXPECT_DOUBLE_EQ(fills[0].gradient->stops[1].color->whiteComponent(), 0.21);
    EXPECT_EQ(fills[0].gradient->stops[1].location, 1.0);
    ASSERT_EQ(fills[0].clip.size(), 1u);

    expectRoundedRect(fills[1].path, NSMakeRect(22, 12, 56, 56), 3);
    ASSERT_TRUE(fills[1].color);
    EXPECT_DOUBLE_EQ(fills[1].color->redComponent(), 0.2705);
    EXPECT_EQ(fills[1].color->colorSpace(), NSColor::ColorSpace::DeviceRGB);
    ASSERT_EQ(fills[1].clip.size(), 1u);  // the base's clip ended with its restore
    expectRoundedRect(fills[1].clip[0], NSMakeRect(22, 12, 56, 56), 3);

    auto strokes = context->strokes();
    ASSERT_EQ(strokes.size(), 1u);
    expectRoundedRect(strokes[0].path, NSMakeRect(21.5, 11.5, 57, 57), 3);
    EXPECT_EQ(strokes[0].lineWidth, 1.0);
    EXPECT_DOUBLE_EQ(strokes[0].color->whiteComponent(), 0.12);
    // Both clips were added between a save and its restore, so none is left for the edge line.
    EXPECT_TRUE(strokes[0].clip.empty());
}

TEST(RecordingGraphicsContext, ShapesSurviveScalingButNotRotation) {
    auto context = makeCurrent();
    context->scaleBy(2, 3);
    NSBezierPath::bezierPathWithRoundedRect(NSMakeRect(1, 1, 10, 10), 20, 2)->fill();  // x radius clamped to 5
    // This multiplies into the scale already set. The first fill is recorded by now and keeps its
    // shape.
    context->concat([] {
        NSAffineTransform t;
        t.rotateByDegrees(45);
        return t;
    }());
    NSBezierPath::fillRect(NSMakeRect(0, 0, 1, 1));
    auto fills = context->fills();
    ASSERT_EQ(fills.size(), 2u);
    // The rectangle (1, 1, 10, 10) scaled by 2 and 3 gives (2, 3, 20, 30). The x radius is clamped
    // to half the width before scaling, 5 * 2 = 10, and the y radius is 2 * 3 = 6.
    EXPECT_EQ(fills[0].path.rect, NSMakeRect(2, 3, 20, 30));
    EXPECT_DOUBLE_EQ(fills[0].path.xRadius, 10);
    EXPECT_DOUBLE_EQ(fills[0].path.yRadius, 6);
    // A turned rectangle can't be described by an upright one with radii, so only its points are
    // kept.
    EXPECT_EQ(fills[1].path.shape, PathGeometry::Shape::Other);
    EXPECT_EQ(fills[1].path.elements.size(), 5u);
}

TEST(RecordingGraphicsContext, PathsBuiltByHandAreRecordedAsPoints) {
    auto context = makeCurrent();
    auto path = NSBezierPath::bezierPath();
    path->moveToPoint({0, 0});
    path->lineToPoint({10, 0});
    path->curveToPoint({10, 10}, {12, 3}, {12, 7});
    path->closePath();
    path->setLineWidth(2.5);
    path->stroke();
    auto strokes = context->strokes();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].path.shape, PathGeometry::Shape::Other);
    // The bounds take in the control points at x 12, although the curve itself reaches only 11.5.
    EXPECT_EQ(strokes[0].path.bounds(), NSMakeRect(0, 0, 12, 10));
    EXPECT_EQ(strokes[0].lineWidth, 2.5);
    ASSERT_EQ(strokes[0].path.elements.size(), 4u);
    EXPECT_EQ(strokes[0].path.elements[2].type, PathElement::Type::CurveTo);
}

TEST(RecordingGraphicsContext, EmptyPathsDrawNothingWithoutAContextNothingHappens) {
    auto context = makeCurrent();
    NSBezierPath::bezierPathWithRoundedRect(NSZeroRect, 3, 3)->fill();
    NSBezierPath::bezierPath()->stroke();
    NSRectFill(NSMakeRect(1, 1, 0, 5));
    // Nothing is recorded for a path without area or points, so an empty shape never shows up as
    // an operation.
    EXPECT_TRUE(context->operations().empty());

    // With no current context the calls below have no target and must return quietly; the old
    // context must not receive them either.
    NSGraphicsContext::setCurrentContext(nullptr);
    NSBezierPath::fillRect(NSMakeRect(0, 0, 5, 5));
    NSGraphicsContext::saveGraphicsState();
    NSGraphicsContext::restoreGraphicsState();
    EXPECT_TRUE(context->operations().empty());
}
