// A key whose look held still for a few draws keeps its whole face as pixels. Whatever changes
// the look must show at the very next draw and at every draw after it, pixel for pixel as a key
// that never kept a face draws the same look.
#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A picture of a square in its corner, clear of the title in the middle.
std::shared_ptr<NSImage> square(double side) {
    auto context = ImageGraphicsContext::create({20, 20}, 2);
    NSGraphicsContext::CurrentScope current(context);
    NSColor::whiteColor()->setFill();
    NSRectFill(NSMakeRect(1, 1, side, side));
    return context->makeImage();
}

// A key with a title and a picture, 56 x 44 points.
struct Key {
    std::shared_ptr<NSButton> button = std::make_shared<NSButton>(NSRect{{0, 0}, {56, 44}});
    std::shared_ptr<QV_KeyboardButtonCell> cell = std::make_shared<QV_KeyboardButtonCell>();

    Key() {
        button->setCell(cell);
        cell->setButtonType(NSPushOnPushOffButton);
        cell->setTitle("A");
        cell->setImage(square(3));
        cell->awakeFromNib();
    }

    std::vector<uint8_t> draw(double scale) {
        auto context = ImageGraphicsContext::create(button->frame().size, scale);
        button->displayRectIgnoringOpacity(button->bounds(), context.get());
        return context->pngData();
    }
};

// Enough draws of one look for the key to draw it directly, then into its kept face, then from it.
constexpr int kDraws = 5;

struct Change {
    std::string what;
    std::function<void(Key&)> apply;
};

const Change kChanges[] = {
    {"title", [](Key& k) { k.cell->setTitle("B"); }},
    {"on", [](Key& k) { k.cell->setState(NSOnState); }},
    {"pressed", [](Key& k) { k.cell->setHighlighted(true); }},
    {"disabled", [](Key& k) { k.cell->setEnabled(false); }},
    {"picture", [](Key& k) { k.cell->setImage(square(4)); }},
    {"modifier title hides the picture", [](Key& k) { k.cell->setModifierState(1); }},
    {"high contrast", [](Key& k) { k.cell->setAppearance({true, 1.0}); }},
    {"title scale", [](Key& k) { k.cell->setAppearance({false, 1.6}); }},
    {"high contrast held", [](Key& k) {
         k.cell->setAppearance({true, 1.0});
         k.cell->setHighlighted(true);
     }},
    {"size", [](Key& k) { k.button->setFrameSize({84, 44}); }},
    {"nothing", [](Key&) {}},
};

TEST(KeptKeyFace, EveryChangeOfTheLookShowsAtOnceAsAKeyThatKeptNoFaceDrawsIt) {
    for (double scale : {1.0, 2.0})
        for (const Change& change : kChanges) {
            SCOPED_TRACE(testing::Message() << change.what << " at " << scale << "x");
            Key kept;
            std::vector<uint8_t> before;
            for (int draw = 0; draw < kDraws; ++draw) before = kept.draw(scale);
            ASSERT_TRUE(kept.cell->keepsFace());
            change.apply(kept);

            Key fresh;  // draws its first look directly
            change.apply(fresh);
            auto expected = fresh.draw(scale);
            if (change.what != "nothing") {
                EXPECT_NE(expected, before) << "the change shows on a fresh key";
            }
            for (int draw = 0; draw < kDraws; ++draw) EXPECT_EQ(kept.draw(scale), expected) << "draw " << draw;
            EXPECT_TRUE(kept.cell->keepsFace());
        }
}

// The same key at the other scale, and back: a face kept for one scale is never shown at another,
// and a key drawn by turns at both keeps none.
TEST(KeptKeyFace, AFaceKeptAtOneScaleIsDrawnAfreshAtTheOther) {
    Key kept;
    for (int draw = 0; draw < kDraws; ++draw) kept.draw(1);
    ASSERT_TRUE(kept.cell->keepsFace());
    auto once = Key().draw(1), twice = Key().draw(2);
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(kept.draw(2), twice) << turn;
        EXPECT_EQ(kept.draw(1), once) << turn;
        EXPECT_FALSE(kept.cell->keepsFace()) << turn;
    }
}

}  // namespace
