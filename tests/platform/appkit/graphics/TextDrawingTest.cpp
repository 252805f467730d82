/*
 * Checks how text is measured, drawn and split into runs. Measuring goes through
 * sizeWithAttributes, drawing into a bitmap shows which pixels change, and drawing into a
 * recording context shows the string, font, colour and place of a run. Attributes travel as a map
 * from name to value, and a string is cut into runs where they change. The tests that draw set
 * their context with a CurrentScope, which must live as long as the drawing does.
 */
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

// Fonts differ between machines, so sizes are checked for sense, never for exact values.
namespace {
// The name is turned into a std::string because that is the map's key type.
NSStringAttributes withFont(std::shared_ptr<NSFont> font) { return {{std::string(NSFontAttributeName), font}}; }

NSSize measure(std::string_view text, std::shared_ptr<NSFont> font) { return sizeWithAttributes(text, withFont(font)); }
}  // namespace

TEST(TextDrawing, MeasuresGrowWithTextAndSize) {
    auto font12 = NSFont::systemFontOfSize(12), font24 = NSFont::systemFontOfSize(24);
    EXPECT_EQ(measure("", font12), NSSize{});
    NSSize one = measure("W", font12), four = measure("WWWW", font12);
    EXPECT_GT(one.width, 3);
    // Four equal letters should take four times the width of one; the half point allows for
    // rounding.
    EXPECT_NEAR(four.width, 4 * one.width, 0.5);
    EXPECT_GE(one.height, 12);
    // A line is at least as tall as the font size and at most 1.6 times that, 19.2 points here.
    EXPECT_LE(one.height, 12 * 1.6);
    NSSize doubled = measure("WWWW", font24);
    EXPECT_NEAR(doubled.width / four.width, 2, 0.1);
    // The newline starts a second line, so the height doubles while the text stays a single
    // string.
    EXPECT_NEAR(measure("W\nW", font12).height, 2 * one.height, 1);
    EXPECT_GT(measure("Wide", NSFont::boldSystemFontOfSize(12)).width, measure("Wide", font12).width);
    // Unknown families fall back to an installed face rather than measuring nothing.
    EXPECT_GT(measure("W", NSFont::fontWithName("Helvetica-Bold", 12)).width, 3);
}

TEST(TextDrawing, FontNamesGiveFamilyAndStyle) {
    struct Case {
        const char* name;
        const char* family;
        bool bold, italic;
    };
    // A hyphenated ending is split off only where it names a style: Menlo-BoldItalic gives the
    // family Menlo with both flags set, while Foo-Regular stays whole as a family name.
    const Case cases[] = {{"Helvetica", "Helvetica", false, false},
                          {"Helvetica-Bold", "Helvetica", true, false},
                          {"Menlo-BoldItalic", "Menlo", true, true},
                          {"Lucida Grande", "Lucida Grande", false, false},
                          {"Foo-Regular", "Foo-Regular", false, false}};
    for (const Case& c : cases) {
        auto font = NSFont::fontWithName(c.name, 0);
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        EXPECT_EQ(font->isBold(), c.bold) << c.name;
        EXPECT_EQ(font->isItalic(), c.italic) << c.name;
        EXPECT_EQ(font->pointSize(), 12) << c.name;  // no size: the default
    }
    EXPECT_TRUE(NSFont::fontWithName("", 10)->isSystemFont());
}

TEST(TextDrawing, DrawnTitleChangesPixelsInsideItsRectOnly) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto context = ImageGraphicsContext::create({60, 60}, scale);
        NSGraphicsContext::CurrentScope current(context);
        // White is chosen so that drawn pixels can be told from the black that text without a
        // colour gets.
        NSAttributedString title("Tab", {{std::string(NSFontAttributeName), NSFont::boldSystemFontOfSize(18)},
                                         {std::string(NSForegroundColorAttributeName), NSColor::whiteColor()}});
        title.drawInRect(NSMakeRect(5, 20, 50, 25));
        int inside = 0, outside = 0, brightest = 0;
        for (int y = 0; y < context->pixelHeight(); ++y) {
            for (int x = 0; x < context->pixelWidth(); ++x) {
                auto p = context->pixel(x, y);
                // The pixel's centre is turned into a point with y up. At 2x, pixel (10, 30) is
                // (5.25, 44.75), just inside the rectangle, whose top is at 45.
                NSPoint at{(x + 0.5) / scale, context->size().height - (y + 0.5) / scale};
                bool inRect = NSPointInRect(at, NSMakeRect(5, 20, 50, 25));
                if (p.alpha > 0) (inRect ? inside : outside)++;
                // Only fully covered pixels are asked for their colour, as edge pixels are partly
                // transparent.
                if (p.alpha == 255) brightest = std::max<int>(brightest, p.red);
            }
        }
        // The count grows with the square of the scale: more than 20 pixels at 1x, more than 80 at
        // 2x.
        EXPECT_GT(inside, 20 * scale * scale);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(brightest, 200);
    }
}

TEST(TextDrawing, RecordingShowsRunsWithFontColourAndPlace) {
    auto context = RecordingGraphicsContext::create({100, 100});
    NSGraphicsContext::CurrentScope current(context);
    auto font = NSFont::systemFontOfSize(13);
    NSAttributedString title("Esc", {{std::string(NSFontAttributeName), font},
                                     {std::string(NSParagraphStyleAttributeName),
                                      NSParagraphStyle::withAlignment(NSTextAlignmentCenter)}});
    // A key cell makes the title white over its whole length before it draws it.
    auto white = title.mutableCopy();
    // The colour goes on the mutable copy, so the original title must still have none at the end.
    white->addAttribute(NSForegroundColorAttributeName, NSColor::whiteColor(), NSMakeRange(0, white->length()));
    white->fixAttributesInRange(NSMakeRange(0, white->length()));
    NSRect box = NSMakeRect(10, 10, 60, 60);
    white->drawInRect(box);

    SCOPED_TRACE(context->description());
    auto texts = context->texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].string, "Esc");
    EXPECT_EQ(texts[0].font, font);
    EXPECT_EQ(texts[0].color, NSColor::whiteColor());
    EXPECT_EQ(texts[0].alignment, NSTextAlignmentCenter);
    EXPECT_NEAR(NSMidX(texts[0].rect), NSMidX(box), 0.5);
    EXPECT_NEAR(NSMaxY(texts[0].rect), NSMaxY(box), 0.5);  // top-aligned, y up
    EXPECT_EQ(texts[0].layoutRect, box);
    // Drawing in a rectangle also clips to it, so the recording shows the box as the one clip.
    ASSERT_EQ(texts[0].clip.size(), 1u);
    EXPECT_EQ(texts[0].clip[0].rect, box);
    EXPECT_EQ(title.attributesAtIndex(0).count(std::string(NSForegroundColorAttributeName)), 0u);  // copy only

    // In a flipped context the text hangs from the rectangle's low edge, which is its top.
    context->clear();
    context->setFlipped(true);
    white->drawAtPoint({10, 10});
    ASSERT_EQ(context->texts().size(), 1u);
    EXPECT_NEAR(NSMinY(context->texts()[0].rect), 10, 0.5);
}

TEST(TextDrawing, AttributeRangesSplitAndMergeRuns) {
    auto context = RecordingGraphicsContext::create({100, 100});
    NSGraphicsContext::CurrentScope current(context);
    // Ranges count these units and not bytes: the string has seven bytes but a length of 4.
    NSMutableAttributedString text("a\u00e9\u2318d");  // 1-, 2- and 3-byte characters, one unit each
    ASSERT_EQ(text.length(), 4u);
    auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
    text.addAttribute(NSForegroundColorAttributeName, red, NSMakeRange(1, 2));
    text.addAttribute(NSForegroundColorAttributeName, red, NSMakeRange(3, 99));  // cut at the end
    // The red ranges cover units 1 to 2 and 3 to the end. They touch and have equal attributes, so
    // they join into one run after the plain "a".
    ASSERT_EQ(text.runs().size(), 2u);
    text.drawAtPoint({0, 0});
    auto texts = context->texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].string, "a");
    EXPECT_EQ(texts[0].color, NSColor::blackColor());
    EXPECT_EQ(texts[1].string, "\u00e9\u2318d");
    EXPECT_EQ(texts[1].color, red);
    // The second run starts where the first one ends, so splitting a string leaves no gap.
    EXPECT_NEAR(NSMaxX(texts[0].rect), NSMinX(texts[1].rect), 0.01);

    // The literal is in two pieces because A is a hexadecimal digit and would otherwise be read as
    // part of the escape before it.
    NSAttributedString malformed("\xff\xfe" "A\xc3");
    EXPECT_EQ(malformed.string(), "\uFFFD\uFFFDA\uFFFD") << "each byte that starts no character replaced";
    // The length is given because a plain C string would end at the zero byte. That byte is
    // replaced, and so are both bytes of the three-byte character cut short at the end.
    EXPECT_EQ(NSAttributedString(std::string("a\0b\xe2\x82", 5)).string(), "a\uFFFDb\uFFFD\uFFFD");
    // After the replacement the string is ordinary text, so it has a width and can be drawn.
    EXPECT_GT(malformed.size().width, 0);
    malformed.drawInRect(NSMakeRect(0, 0, 50, 20));
}
