// What the controls draw, read back from the recording context: each has to read as what it is at a
// glance (a check box is checked with a mark, a slider's knob stays whole, disabled looks disabled).
#include "AppKitTestSupport.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

namespace {

// Draws the whole of the view's bounds into a fresh context and returns that context. The view
// needs to live just for the call, so callers may pass a temporary; the recorded operations stay
// readable for as long as the context is held.
std::shared_ptr<RecordingGraphicsContext> recording(NSView& view) {
    NSSize size = view.bounds().size;
    auto context = RecordingGraphicsContext::create(size, 2);
    view.displayRectIgnoringOpacity(view.bounds(), context.get());
    return context;
}

// Touching edges count as inside, and there is no tolerance for rounding.
bool inside(NSRect outer, NSRect inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y && NSMaxX(inner) <= NSMaxX(outer) &&
           NSMaxY(inner) <= NSMaxY(outer);
}

std::shared_ptr<NSButton> button(NSButtonType type, long state, bool enabled = true) {
    auto b = std::make_shared<NSButton>(NSMakeRect(0, 0, 200, 22));
    b->setButtonType(type);
    b->setTitle("Keep a minimum screen brightness");
    b->setState(state);
    b->setEnabled(enabled);
    return b;
}

// What a check box or radio button drew in its mark: the box, and whatever lies inside it.
struct Mark {
    std::optional<RecordedFill> box;
    std::optional<RecordedStroke> outline;
    std::vector<RecordedFill> dots;         // round fills inside the box
    std::vector<RecordedStroke> polylines;  // open strokes inside the box
};

// Sorts the operations by drawing order first and shape second: the first fill is the box and the
// first stroke its outline. For a radio button the order matters, since its box and its dot are
// both ovals. A control that filled a background before its box would be misread here.
Mark markOf(const RecordingGraphicsContext& context) {
    Mark mark;
    for (const auto& fill : context.fills()) {
        if (!mark.box) {
            mark.box = fill;
        } else if (fill.path.shape == PathGeometry::Shape::Oval && inside(mark.box->path.rect, fill.path.rect)) {
            mark.dots.push_back(fill);
        }
    }
    // This loop needs the box found by the one above, because a stroke counts as a check mark only
    // when it has a free shape and lies inside that box.
    for (const auto& stroke : context.strokes()) {
        if (!mark.outline) {
            mark.outline = stroke;
        } else if (mark.box && stroke.path.shape == PathGeometry::Shape::Other &&
                   inside(mark.box->path.rect, stroke.path.bounds())) {
            mark.polylines.push_back(stroke);
        }
    }
    return mark;
}

TEST(ControlDrawing, ACheckBoxIsCheckedWithAMarkAndARadioButtonWithADot) {
    struct Case {
        NSButtonType type;
        long state;
        size_t dots, checkMarks;
    };
    const Case cases[] = {
        {NSSwitchButton, NSOnState, 0, 1},
        {NSSwitchButton, NSOffState, 0, 0},
        {NSRadioButton, NSOnState, 1, 0},
        {NSRadioButton, NSOffState, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << c.state);
        // The temporary button lives until the end of this statement, which is long enough for the
        // drawing.
        auto context = recording(*button(c.type, c.state));
        Mark mark = markOf(*context);
        // Stops here when nothing was filled, as the checks below read through the optional.
        ASSERT_TRUE(mark.box) << context->description();
        EXPECT_EQ(mark.box->path.shape,
                  c.type == NSRadioButton ? PathGeometry::Shape::Oval : PathGeometry::Shape::RoundedRect);
        EXPECT_EQ(mark.dots.size(), c.dots) << context->description();
        EXPECT_EQ(mark.polylines.size(), c.checkMarks) << context->description();
        if (c.checkMarks) {
            // A tick: down to a low point, then further up than it started.
            const auto& points = mark.polylines[0].path.elements;
            // Exactly three elements, a start and two lines, because the checks below index them.
            // The y axis points up, so the low point has the smallest y.
            ASSERT_EQ(points.size(), 3u);
            EXPECT_LT(points[1].points[0].y, points[0].points[0].y);
            EXPECT_GT(points[2].points[0].y, points[0].points[0].y);
            EXPECT_GT(points[2].points[0].x, points[1].points[0].x);
            EXPECT_GT(mark.polylines[0].lineWidth, 1);
        }
        // The title still follows the mark.
        ASSERT_EQ(context->texts().size(), 1u);
        // Touching is allowed: the title may begin right at the box's edge but not under it.
        EXPECT_GE(context->texts()[0].rect.origin.x, NSMaxX(mark.box->path.rect));
    }
}

TEST(ControlDrawing, ADisabledCheckBoxGreysItsBoxAndMarkAsWellAsItsTitle) {
    // The mark holds copies of what was recorded, so this context may go at once. The disabled one
    // is kept in a variable because its text is read further down.
    Mark enabled = markOf(*recording(*button(NSSwitchButton, NSOnState, true)));
    auto disabledContext = recording(*button(NSSwitchButton, NSOnState, false));
    Mark disabled = markOf(*disabledContext);
    ASSERT_TRUE(enabled.box && enabled.outline && disabled.box && disabled.outline);
    ASSERT_EQ(enabled.polylines.size(), 1u);
    ASSERT_EQ(disabled.polylines.size(), 1u) << "disabled, the box is still checked";
    // Less contrast everywhere: the outline and the mark are lighter, the face sinks into the window.
    EXPECT_GT(disabled.outline->color->whiteComponent(), enabled.outline->color->whiteComponent());
    // The margin of 0.2 asks for a visible difference, not a rounding one: if the enabled mark
    // were at 0.1, the disabled one would have to be above 0.3.
    EXPECT_GT(disabled.polylines[0].color->whiteComponent(), enabled.polylines[0].color->whiteComponent() + 0.2);
    EXPECT_LT(disabled.box->color->whiteComponent(), enabled.box->color->whiteComponent());
    // Contrast is taken as face minus mark. A face at 0.9 with a mark at 0.5 gives 0.4 and passes;
    // a mark at 0.3 gives 0.6 and fails.
    double markContrast = disabled.box->color->whiteComponent() - disabled.polylines[0].color->whiteComponent();
    EXPECT_LT(markContrast, 0.5);
    ASSERT_EQ(disabledContext->texts().size(), 1u);
    EXPECT_GT(disabledContext->texts()[0].color->whiteComponent(), 0.3);
}

TEST(ControlDrawing, OnlyAPushOnPushOffButtonStaysPressedInWhileOn) {
    // Returns the whiteness of the first fill, which stands for the button's face, or -1 when
    // nothing was filled, a value no drawn colour has. The fills are copied into a local because
    // the context is a temporary that ends with that statement.
    auto faceOf = [](NSButtonType type, long state) {
        auto b = std::make_shared<NSButton>(NSMakeRect(0, 0, 240, 30));
        b->setTitle("Un-install TRIM Support");
        b->setButtonType(type);
        b->setState(state);
        auto fills = recording(*b)->fills();
        return fills.empty() ? -1.0 : fills[0].color->whiteComponent();
    };
    // The reference face: a push-in button that is off. The other types have to match it exactly
    // when they are not pressed in, and be darker when they are.
    double raised = faceOf(NSMomentaryPushInButton, NSOffState);
    struct Case {
        NSButtonType type;
        bool pressedWhileOn;
    };
    const Case cases[] = {{NSToggleButton, false}, {NSPushOnPushOffButton, true}, {NSOnOffButton, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_EQ(faceOf(c.type, NSOffState), raised);
        if (c.pressedWhileOn) {
            EXPECT_LT(faceOf(c.type, NSOnState), raised);
        } else {
            EXPECT_EQ(faceOf(c.type, NSOnState), raised);
        }
    }
}

TEST(ControlDrawing, ADisabledPushButtonLosesContrast) {
    // Uses at(0), which throws when nothing was stroked or written, so an empty drawing fails the
    // test instead of reading past the end. The first stroke is taken as the button's outline.
    auto strokeAndText = [](bool enabled) {
        auto b = std::make_shared<NSButton>(NSMakeRect(0, 0, 240, 30));
        b->setTitle("Install TRIM Support");
        b->setEnabled(enabled);
        auto context = recording(*b);
        return std::pair{context->strokes().at(0).color->whiteComponent(), context->texts().at(0).color->whiteComponent()};
    };
    auto [enabledOutline, enabledTitle] = strokeAndText(true);
    auto [disabledOutline, disabledTitle] = strokeAndText(false);
    EXPECT_GT(disabledOutline, enabledOutline);
    EXPECT_GT(disabledTitle, enabledTitle);
}

TEST(ControlDrawing, ASliderKnobLiesWholeInsideTheSliderAtBothEnds) {
    struct Case {
        NSRect frame;
        double value;
    };
    // Both ends and the middle of a horizontal slider, both ends of a vertical one, and a frame of
    // 8 by 8 that leaves the knob very little room.
    const Case cases[] = {
        {NSMakeRect(0, 0, 300, 24), 0},  {NSMakeRect(0, 0, 300, 24), 20}, {NSMakeRect(0, 0, 300, 24), 10},
        {NSMakeRect(0, 0, 24, 200), 0},  {NSMakeRect(0, 0, 24, 200), 20}, {NSMakeRect(0, 0, 8, 8), 20},
    };
    for (const auto& c : cases) {
        auto slider = std::make_shared<NSSlider>(c.frame);
        // The maximum goes first: a new slider's range ends at 1, as the checks at the bottom
        // show, so 20 would lie outside it when set.
        slider->setMaxValue(20);
        slider->setDoubleValue(c.value);
        SCOPED_TRACE(testing::Message() << c.frame.size.width << "x" << c.frame.size.height << " at " << c.value);
        auto context = recording(*slider);
        // Takes the last oval stroke as the knob, so ovals stroked earlier would not disturb the
        // test.
        std::optional<RecordedStroke> knob;
        for (const auto& stroke : context->strokes())
            if (stroke.path.shape == PathGeometry::Shape::Oval) knob = stroke;
        ASSERT_TRUE(knob) << context->description();
        // A stroke is centred on its path, so half its width lies outside. The negative inset
        // grows the rectangle by that half on each side: a knob 16 wide with a line of 1 reaches
        // 17.
        NSRect reach = NSInsetRect(knob->path.rect, -knob->lineWidth / 2, -knob->lineWidth / 2);
        EXPECT_TRUE(inside(slider->bounds(), reach)) << context->description();
        // A press on the knob's centre stands for the value it shows, so a drag starts where it is.
        NSPoint centre{NSMidX(knob->path.rect), NSMidY(knob->path.rect)};
        // A frame no wider than the knob may leave no travel to map a point onto, so there the
        // containment check above has to do. The 1e-9 allows for rounding on the way from value to
        // position and back.
        if (c.frame.size.width > slider->knobSize()) {
            EXPECT_NEAR(slider->valueAtPoint(centre), c.value, 1e-9);
        }
    }
    // The ends of the travel are the ends of the range.
    auto slider = std::make_shared<NSSlider>(NSMakeRect(0, 0, 300, 24));
    // A new slider runs from 0 to 1, so 150 of 300 gives 0.5. A knob that stays whole inside
    // cannot have its centre at x 0 or 300, yet these points must still give the exact ends of the
    // range.
    EXPECT_EQ(slider->valueAtPoint({0, 12}), 0);
    EXPECT_EQ(slider->valueAtPoint({300, 12}), 1);
    EXPECT_EQ(slider->valueAtPoint({150, 12}), 0.5);
}

TEST(ControlDrawing, APopUpButtonShowsItsArrowsRightOfItsTitle) {
    auto popUp = std::make_shared<NSPopUpButton>();
    popUp->setFrame(NSMakeRect(0, 0, 220, 26));
    popUp->addItemWithTitle("Built-in Display");
    auto context = recording(*popUp);
    NSRect strip = popUp->indicatorRect();
    // Keeps the last fill of free shape. Both triangles are expected in one path, as the checks
    // below use one bounding box for the pair.
    std::optional<RecordedFill> arrows;
    for (const auto& fill : context->fills())
        if (fill.path.shape == PathGeometry::Shape::Other) arrows = fill;
    ASSERT_TRUE(arrows) << context->description();
    EXPECT_TRUE(inside(strip, arrows->path.bounds()));
    // Two triangles: one above the middle, one below.
    EXPECT_GT(NSMaxY(arrows->path.bounds()), NSMidY(strip) + 2);
    EXPECT_LT(arrows->path.bounds().origin.y, NSMidY(strip) - 2);
    auto texts = context->texts();
    ASSERT_EQ(texts.size(), 1u);
    const RecordedText& title = texts[0];
    EXPECT_EQ(title.string, "Built-in Display");
    // The title's rectangle may touch the strip but not run under the arrows.
    EXPECT_LE(NSMaxX(title.rect), strip.origin.x);
    EXPECT_LT(title.rect.origin.x, 20) << "the title starts at the left, as a menu's item would";
}

TEST(ControlDrawing, TheTabRowIsSetInFromTheTopAndSides) {
    auto tabs = std::make_shared<NSTabView>(NSMakeRect(0, 0, 668, 464));
    for (const char* label : {"Keyboard", "Display"}) {
        auto item = std::make_shared<NSTabViewItem>();
        item->setLabel(label);
        item->setView(std::make_shared<NSView>());
        tabs->addTabViewItem(item);
    }
    NSRect strip = tabs->tabStrip()->frame();
    NSRect content = tabs->contentRect();
    EXPECT_GE(strip.origin.x, 8);
    // The insets are measured from the tab view's own size: the strip has to end at or before x
    // 660 and, with y pointing up, have its top at or below 456.
    EXPECT_LE(NSMaxX(strip), 668 - 8);
    EXPECT_LE(NSMaxY(strip), 464 - 8);
    EXPECT_EQ(strip.size.height, NSTabView::kTabStripHeight);
    EXPECT_LE(NSMaxY(content), strip.origin.y) << "the selected view stays below the tabs";
    // No tab was selected by hand, so this also shows that the first item added becomes the
    // selected one and that its view is resized to the content area.
    EXPECT_EQ(tabs->selectedTabViewItem()->view()->frame(), content);
}

}  // namespace
