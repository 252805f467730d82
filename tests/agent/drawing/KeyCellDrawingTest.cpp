#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A key as the keyboard's description makes one: a button with a key cell, here 60 x 40 points.
struct Key {
    std::shared_ptr<NSButton> button;
    std::shared_ptr<QV_KeyboardButtonCell> cell = std::make_shared<QV_KeyboardButtonCell>();

    explicit Key(NSSize size = {60, 40}, std::string title = "A") {
        button = std::make_shared<NSButton>(NSRect{{0, 0}, size});
        button->setCell(cell);
        cell->setButtonType(NSPushOnPushOffButton);
        cell->setTitle(std::move(title));
        cell->awakeFromNib();
    }

    template <class Context = RecordingGraphicsContext>
    std::shared_ptr<Context> draw(double scale = 1) {
        auto context = Context::create(button->frame().size, scale);
        button->displayRectIgnoringOpacity(button->bounds(), context.get());
        return context;
    }
};

std::shared_ptr<NSImage> glyph() {
    auto context = ImageGraphicsContext::create({20, 20}, 2);
    NSGraphicsContext::CurrentScope current(context);
    NSColor::whiteColor()->setFill();
    NSRectFill(NSMakeRect(5, 5, 10, 10));
    return context->makeImage();
}

bool isRoundedInset(const PathGeometry& path, NSRect frame, double inset) {
    return path.shape == PathGeometry::Shape::RoundedRect && path.rect == NSInsetRect(frame, inset, inset) &&
           path.xRadius == 3 && path.yRadius == 3;
}

bool clipHoldsRoundedInset(const std::vector<PathGeometry>& clip, NSRect frame, double inset) {
    for (const auto& path : clip)
        if (isRoundedInset(path, frame, inset)) return true;
    return false;
}

void expectColour(const std::shared_ptr<NSColor>& color, NSColor::ColorSpace space, double r, double g, double b,
                  double a) {
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->colorSpace(), space);
    EXPECT_EQ(color->redComponent(), r);
    EXPECT_EQ(color->greenComponent(), g);
    EXPECT_EQ(color->blueComponent(), b);
    EXPECT_EQ(color->alphaComponent(), a);
}

using Space = NSColor::ColorSpace;
const NSRect kFrame{{0, 0}, {60, 40}};

// What a plain key draws, step by step: the base, the face, the outer and the inner edge line.
TEST(KeyBezel, PlainKeyDrawsBaseFaceAndTwoEdgeLines) {
    Key key;
    auto context = key.draw();
    SCOPED_TRACE(context->description());
    auto fills = context->fills();
    auto strokes = context->strokes();
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_EQ(strokes.size(), 2u);

    // Base: a two-colour gradient at 90 degrees over the frame, clipped to its rounded outline.
    const RecordedFill& base = fills[0];
    ASSERT_TRUE(base.gradient);
    EXPECT_EQ(base.gradient->angle, 90);
    EXPECT_EQ(base.gradient->rect, kFrame);
    ASSERT_EQ(base.gradient->stops.size(), 2u);
    expectColour(base.gradient->stops[0].color, Space::DeviceWhite, double(0.2f), double(0.2f), double(0.2f), 1);
    expectColour(base.gradient->stops[1].color, Space::DeviceWhite, double(0.21f), double(0.21f), double(0.21f), 1);
    EXPECT_EQ(base.gradient->stops[0].location, 0.0);
    EXPECT_EQ(base.gradient->stops[1].location, 1.0);
    EXPECT_TRUE(clipHoldsRoundedInset(base.clip, kFrame, 0));

    // Face: three greys at 0, 0.5 and 1, top down, inside the outline inset by 2.
    const RecordedFill& face = fills[1];
    ASSERT_TRUE(face.gradient);
    EXPECT_EQ(face.gradient->angle, 270);
    EXPECT_EQ(face.gradient->rect, NSInsetRect(kFrame, 2, 2));
    ASSERT_EQ(face.gradient->stops.size(), 3u);
    const double greys[] = {0.12, 0.15, 0.2}, locations[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        expectColour(face.gradient->stops[i].color, Space::CalibratedRGB, greys[i], greys[i], greys[i], 1);
        EXPECT_EQ(face.gradient->stops[i].location, locations[i]);
    }
    EXPECT_TRUE(clipHoldsRoundedInset(face.clip, kFrame, 2));
    EXPECT_FALSE(clipHoldsRoundedInset(face.clip, kFrame, 0));  // the base's clip ended

    // Edges: one-point lines at insets 1.5 and 2.5, each outside every clip of the base and face.
    EXPECT_TRUE(isRoundedInset(strokes[0].path, kFrame, 1.5));
    EXPECT_TRUE(isRoundedInset(strokes[1].path, kFrame, 2.5));
    for (const auto& stroke : strokes) {
        EXPECT_EQ(stroke.lineWidth, 1);
        EXPECT_FALSE(clipHoldsRoundedInset(stroke.clip, kFrame, 0));
        EXPECT_FALSE(clipHoldsRoundedInset(stroke.clip, kFrame, 2));
    }
    expectColour(strokes[0].color, Space::DeviceWhite, double(0.12f), double(0.12f), double(0.12f), 1);
    expectColour(strokes[1].color, Space::DeviceWhite, 1, 1, 1, double(0.05f));

    ASSERT_EQ(context->texts().size(), 1u);
    EXPECT_EQ(context->texts()[0].string, "A");
}

TEST(KeyBezel, AKeyThatIsOnHasAPurpleFaceAndTurnsGreyAgainWhenOff) {
    Key key({60, 40}, "shift");
    key.cell->setState(NSOnState);
    auto on = key.draw();
    auto fills = on->fills();
    ASSERT_EQ(fills.size(), 2u) << on->description();
    EXPECT_FALSE(fills[1].gradient);
    expectColour(fills[1].color, Space::DeviceRGB, 0.2705, 0.2313, 0.3686, 1);
    EXPECT_TRUE(isRoundedInset(fills[1].path, kFrame, 2));
    EXPECT_TRUE(clipHoldsRoundedInset(fills[1].clip, kFrame, 2));

    key.cell->setState(NSOffState);
    auto off = key.draw()->fills();
    ASSERT_EQ(off.size(), 2u);
    ASSERT_TRUE(off[1].gradient);
    EXPECT_EQ(off[1].gradient->stops.size(), 3u);
}

TEST(KeyBezel, APressedKeyIsVeiledInsideItsFaceOnly) {
    Key key;
    key.cell->setHighlighted(true);
    auto context = key.draw();
    SCOPED_TRACE(context->description());
    auto fills = context->fills();
    ASSERT_EQ(fills.size(), 3u);
    const RecordedFill& veil = fills[2];
    EXPECT_EQ(veil.path.shape, PathGeometry::Shape::Rect);
    EXPECT_EQ(veil.path.rect, kFrame);
    EXPECT_EQ(veil.operation, NSCompositeSourceOver);
    expectColour(veil.color, Space::CalibratedWhite, 0, 0, 0, 0.35);
    EXPECT_TRUE(clipHoldsRoundedInset(veil.clip, kFrame, 2));
    // Drawn after both edge lines, before the title.
    const auto& ops = context->operations();
    size_t veilIndex = 0, lastStroke = 0, text = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (auto* fill = std::get_if<RecordedFill>(&ops[i]); fill && fill->color && fill->color->alphaComponent() == 0.35)
            veilIndex = i;
        if (std::holds_alternative<RecordedStroke>(ops[i])) lastStroke = i;
        if (std::holds_alternative<RecordedText>(ops[i])) text = i;
    }
    EXPECT_LT(lastStroke, veilIndex);
    EXPECT_LT(veilIndex, text);
}

TEST(KeyBezel, TheVeilDarkensTheFaceAndLeavesTheOuterEdgeAsItWas) {
    Key key({60, 40}, "");
    auto plain = key.draw<ImageGraphicsContext>();
    key.cell->setHighlighted(true);
    auto pressed = key.draw<ImageGraphicsContext>();
    // The middle of the face, and the outer edge line (inset 1.5, one point wide: the second column).
    auto faceBefore = plain->pixelAtPoint({30, 20}), faceAfter = pressed->pixelAtPoint({30, 20});
    EXPECT_LT(faceAfter.red, faceBefore.red);
    EXPECT_EQ(pressed->pixelAtPoint({1.5, 20}), plain->pixelAtPoint({1.5, 20}));
}

TEST(KeyBezel, NothingBelowFivePointsOfHeight) {
    for (double height : {4.9, 5.0}) {
        Key key({60, height});
        key.cell->setHighlighted(true);
        auto context = key.draw();
        bool drawn = !context->fills().empty() || !context->strokes().empty();
        EXPECT_EQ(drawn, height >= 5.0) << height << "\n" << context->description();
        if (height < 5.0) {
            // Not even the bezel's clips: the title alone.
            for (const auto& clip : context->clips()) EXPECT_NE(clip.path.shape, PathGeometry::Shape::RoundedRect);
        } else {
            // Base, face and veil, and the outer line; the inner line's rectangle has no height left.
            EXPECT_EQ(context->fills().size(), 3u);
            ASSERT_FALSE(context->strokes().empty());
            EXPECT_EQ(context->strokes()[0].path.rect, NSMakeRect(1.5, 1.5, 57, 2));  // radius cut to 1
        }
    }
}

// Which keys show their picture and what title they draw, by title and modifierState.
struct ImageCase {
    const char* what;
    std::string title;
    std::optional<long> modifierState;
    bool imageShows;
};

const ImageCase kImageCases[] = {
    {"no modifierState yet", "", std::nullopt, true},
    {"regular title restored", "", 0, true},
    {"a modifier title of one space keeps the picture", " ", 1, true},
    {"an fn title hides the picture", "F1", 1, false},
    {"an empty title under a modifier state hides it too", "", 1, false},
    {"a regular title with the picture", "esc", 0, true},
};

TEST(KeyImage, ShowsUnlessAModifierTitleOtherThanASpaceShows) {
    auto picture = glyph();
    for (const auto& c : kImageCases) {
        Key key({60, 40}, c.title);
        key.cell->setImage(picture);
        key.cell->setModifierState(c.modifierState);
        auto context = key.draw();
        EXPECT_EQ(context->images().size(), c.imageShows ? 1u : 0u) << c.what;
        auto texts = context->texts();
        if (c.title.empty()) {
            EXPECT_TRUE(texts.empty()) << c.what;
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.what;
            EXPECT_EQ(texts[0].string, c.title) << c.what;
        }
    }
}

TEST(KeyTitle, IsDrawnWhiteWhateverColourItWasGiven) {
    Key key;
    auto red = std::make_shared<NSAttributedString>(
        "Tab", NSStringAttributes{{std::string(NSForegroundColorAttributeName), NSColor::colorWithCalibratedRed(1, 0, 0, 1)},
                                  {std::string(NSFontAttributeName), NSFont::boldSystemFontOfSize(13)}});
    key.cell->setAttributedTitle(red);
    auto texts = key.draw()->texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].string, "Tab");
    EXPECT_TRUE(texts[0].color->isEqual(*NSColor::whiteColor()));
    EXPECT_EQ(texts[0].font->pointSize(), 13);  // the rest of the title's look stays
    // The white copy became the cell's title.
    auto kept = key.cell->attributedTitle();
    EXPECT_EQ(kept->string(), "Tab");
    auto colour = std::dynamic_pointer_cast<NSColor>(kept->attributesAtIndex(0).at(std::string(NSForegroundColorAttributeName)));
    EXPECT_TRUE(colour->isEqual(*NSColor::whiteColor()));
}

// Every latch tells every key its modifierState; only a key whose picture it hides or brings back
// looks different, and only that one asks to be drawn again.
TEST(KeyImage, AModifierStateChangeAsksForARedrawExactlyWhenThePictureShowsOrHides) {
    struct Case {
        const char* what;
        std::string title;
        bool picture, alternatePicture;
        bool redrawn;
    };
    const Case cases[] = {
        {"a title without a picture", "A", false, false, false},
        {"an empty title without a picture", "", false, false, false},
        {"a title with a picture", "esc", true, false, true},
        {"a title with an alternate picture only", "esc", false, true, true},
        {"the placeholder space with a picture", " ", true, false, false},
    };
    auto picture = glyph();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Key key({60, 40}, c.title);
        if (c.picture) key.cell->setImage(picture);
        if (c.alternatePicture) {
            key.cell->setButtonType(NSToggleButton);  // on, it shows its alternate picture
            key.cell->setAlternateImage(picture);
            key.cell->setState(NSOnState);
        }
        for (long state : {1L, 0L, 1L}) {
            key.draw();
            size_t shownBefore = key.draw()->images().size();
            ASSERT_FALSE(key.button->needsDisplay());
            key.cell->setModifierState(state);
            EXPECT_EQ(key.button->needsDisplay(), c.redrawn) << "state " << state;
            EXPECT_EQ(key.draw()->images().size() != shownBefore, c.redrawn) << "state " << state;
        }
    }
}

TEST(KeyTitle, DrawingSettlesAfterOneRedrawAndThenAsksForNoMore) {
    Key key;
    key.draw();
    key.draw();
    ASSERT_FALSE(key.button->needsDisplay());
    for (int i = 0; i < 3; ++i) {
        key.draw();
        EXPECT_FALSE(key.button->needsDisplay()) << "an unchanged key asked to be drawn again";
    }
    // A new title (the modifier notification's doing) costs the redraw it asks for and one more.
    key.button->setTitle("B");
    EXPECT_TRUE(key.button->needsDisplay());
    key.draw();
    key.draw();
    EXPECT_FALSE(key.button->needsDisplay());
    EXPECT_EQ(key.draw()->texts().at(0).string, "B");
}

}  // namespace

namespace {

const QV_KeyboardAppearance kHighContrast{true, 1.0};

// High contrast, one state at a time: one face fill over the key's rounded frame and one white
// outline 2 points wide whose whole width lies inside the frame; the title's colour follows the face.
TEST(HighContrastKey, EachStateHasItsFaceInsideAWideWhiteOutlineAndATitleOfTheOtherEnd) {
    struct Case {
        const char* name;
        bool on, held;
        double red, green, blue;  // the face
        double title;             // the title's white level
    };
    const Case cases[] = {
        {"plain", false, false, 0.05, 0.05, 0.05, 1},
        {"latched", true, false, 1.0, 0.75, 0.0, 0},
        {"held", false, true, 1, 1, 1, 0},
        {"held while latched", true, true, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Key key;
        key.cell->setAppearance(kHighContrast);
        key.cell->setState(c.on ? NSOnState : NSOffState);
        key.cell->setHighlighted(c.held);
        auto context = key.draw();
        auto fills = context->fills();
        auto strokes = context->strokes();
        ASSERT_EQ(fills.size(), 1u) << context->description();
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_TRUE(isRoundedInset(fills[0].path, kFrame, 0));
        EXPECT_EQ(fills[0].color->redComponent(), c.red);
        EXPECT_EQ(fills[0].color->greenComponent(), c.green);
        EXPECT_EQ(fills[0].color->blueComponent(), c.blue);
        EXPECT_GE(strokes[0].lineWidth, 2);
        EXPECT_TRUE(isRoundedInset(strokes[0].path, kFrame, strokes[0].lineWidth / 2));
        EXPECT_TRUE(strokes[0].color->isEqual(*NSColor::whiteColor()));
        ASSERT_EQ(context->texts().size(), 1u);
        EXPECT_EQ(context->texts()[0].color->whiteComponent(), c.title);
    }
}

TEST(HighContrastKey, AHeldKeysPictureTurnsDarkOnItsWhiteFace) {
    Key key;
    key.cell->setImage(glyph());
    key.cell->setAppearance(kHighContrast);
    auto lightest = [&](bool held) {
        key.cell->setHighlighted(held);
        auto picture = key.draw<ImageGraphicsContext>(2);
        return picture->pixelAtPoint({30, 20});  // the middle of the glyph
    };
    EXPECT_EQ(lightest(false), (ImageGraphicsContext::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(lightest(true), (ImageGraphicsContext::Pixel{0, 0, 0, 255}));
}

// The title scale: the font grows by it where the title fits on one line, less where it would not
// (never below the description's size); the kept title stays at the description's size, so the
// next draw does not grow it again; the standard theme's titles grow as well.
TEST(ScaledKeyTitle, GrowsAsFarAsItFitsAndNoFurtherAtTheNextDraw) {
    struct Case {
        const char* title;
        NSSize size;
        bool highContrast;
        double atLeast, atMost;  // the drawn font's size, the description's being 13
    };
    const Case cases[] = {
        {"A", {60, 40}, true, 13 * 1.6, 13 * 1.6},
        {"A", {60, 40}, false, 13 * 1.6, 13 * 1.6},
        {"command", {90, 40}, true, 13.01, 13 * 1.6 - 0.01},
        {"caps lock and more", {40, 40}, true, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Key key(c.size, c.title);
        key.cell->setAppearance({c.highContrast, 1.6});
        for (int draw = 0; draw < 2; ++draw) {
            auto texts = key.draw()->texts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].string, c.title);
            EXPECT_GE(texts[0].font->pointSize(), c.atLeast);
            EXPECT_LE(texts[0].font->pointSize(), c.atMost);
            if (c.atLeast > 13) {
                EXPECT_LE(texts[0].rect.size.width, c.size.width - 8) << "fits inside the outline";
            }
        }
        auto kept = key.cell->attributedTitle();
        EXPECT_EQ(ResolvedTextAttributes::from(kept->attributesAtIndex(0)).font->pointSize(), 13);
    }
}

// The kept faces are named by everything they depend on: after a theme change a key of the same
// size and state shows the new face at once, and the old one when changed back.
TEST(HighContrastKey, AThemeChangeNeverShowsAFaceKeptForTheOtherTheme) {
    Key key;
    auto centre = [&] { return key.draw<ImageGraphicsContext>(1)->pixelAtPoint({8, 8}); };
    auto standard = centre();
    key.cell->setAppearance(kHighContrast);
    EXPECT_TRUE(key.button->needsDisplay());
    auto contrast = centre();
    EXPECT_NE(contrast, standard);
    EXPECT_LE(contrast.red, 13) << "the near-black face of white 0.05";
    key.cell->setAppearance({});
    EXPECT_EQ(centre(), standard);
}

}  // namespace
