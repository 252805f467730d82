// The shipped keyboard drawn as a screenshot draws it: sizes at 1x and 2x, which keys change their
// pixels when modifiers latch, and a drawn panel that asks for no further redraw. Never compared
// pixel for pixel with a stored picture: fonts differ between machines.
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

namespace {

constexpr long kEscape = 0, kBrightnessDown = 1, kShift = 55, kOtherShift = 66, kFn = 67, kA = 43;

// Whether two screenshots of one window have the same pixels inside a rectangle in window points.
bool samePixels(const ImageGraphicsContext& a, const ImageGraphicsContext& b, NSRect rect) {
    double s = a.backingScaleFactor();
    int left = int(NSMinX(rect) * s), right = int(NSMaxX(rect) * s);
    // Picture rows count from the top, window points from the bottom, so y is flipped. In a
    // picture 390 high at 1x, a key from y = 12 to 90 covers rows 390 - 90 = 300 up to, but not
    // including, 390 - 12 = 378.
    int top = a.pixelHeight() - int(NSMaxY(rect) * s), bottom = a.pixelHeight() - int(NSMinY(rect) * s);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
    return true;
}

class KeyboardScreenshot : public ShippedKeyboardTest {
protected:
    void SetUp() override {
        ShippedKeyboardTest::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function, so this one must
        // stop by itself before it touches a keyboard that may not have loaded.
        if (HasFatalFailure()) return;
        putOnPanelBackground();
    }

    std::shared_ptr<ImageGraphicsContext> shot(double scale = 1) const { return WindowDrawing::image(*panel, scale); }
    NSRect frameOf(long tag) const {
        auto* button = key(tag);
        // Converted to window points, which is what samePixels() expects.
        return button->convertRectToView(button->bounds(), nullptr);
    }
};

TEST_F(KeyboardScreenshot, IsThePanelsSizeAtEachScaleWithClearCorners) {
    for (double scale : {1.0, 2.0}) {
        auto picture = shot(scale);
        EXPECT_EQ(picture->pixelWidth(), int(900 * scale));
        EXPECT_EQ(picture->pixelHeight(), int(390 * scale));
        // The corner pixel must be fully transparent and the middle of the panel opaque, so the
        // picture holds the panel's shape and not a filled rectangle.
        EXPECT_EQ(picture->pixel(0, 0).alpha, 0) << scale;
        EXPECT_EQ(picture->pixelAtPoint({450, 195}).alpha, 255) << scale;
    }
}

TEST_F(KeyboardScreenshot, LatchedShiftChangesTheShiftKeysAndTheirTitlesButNotEscape) {
    auto plain = shot();
    tap(kShift);
    ASSERT_EQ(key(kShift)->state(), NSOnState);
    auto latched = shot();
    // Only one shift key was tapped, but both must look different, as the latch shows on each of
    // them.
    for (long tag : {kShift, kOtherShift}) EXPECT_FALSE(samePixels(*plain, *latched, frameOf(tag))) << "key " << tag;
    EXPECT_FALSE(samePixels(*plain, *latched, frameOf(kA))) << "the A key shows its capital";
    // Escape has just a regular title, so it also serves as the control: a difference here would
    // mean that the screenshots vary by themselves.
    EXPECT_TRUE(samePixels(*plain, *latched, frameOf(kEscape)));
    EXPECT_TRUE(samePixels(*plain, *latched, frameOf(kBrightnessDown))) << "a space title keeps the picture";

    // A second tap on a latched modifier releases it.
    tap(kShift);
    EXPECT_TRUE(samePixels(*plain, *shot(), frameOf(kShift))) << "released, the key looks as before";
}

TEST_F(KeyboardScreenshot, LatchedFnTradesTheTopRowsPicturesForFKeyTitles) {
    auto plain = shot(2);
    tap(kFn);
    auto latched = shot(2);
    EXPECT_FALSE(samePixels(*plain, *latched, frameOf(kFn)));
    // The first picture key has F1 as its fn title, which replaces the picture; under shift its
    // title is a space and the picture stays.
    EXPECT_FALSE(samePixels(*plain, *latched, frameOf(kBrightnessDown)));
    EXPECT_TRUE(samePixels(*plain, *latched, frameOf(kEscape)));
}

TEST_F(KeyboardScreenshot, AShownPanelSettlesAfterOneRedrawAndThenAsksForNone) {
    // The first drawing may still cause one more redraw, so two are made before the keys are
    // checked; the third, further down, must leave nothing dirty either.
    shot();
    shot();
    auto stillDirty = [&] {
        std::vector<long> tags;  // of the layout that shows: the hidden one is not drawn
        for (auto* button : keys())
            if (button->needsDisplay()) tags.push_back(button->tag());
        return tags;
    };
    EXPECT_EQ(stillDirty(), std::vector<long>{});
    shot();
    EXPECT_EQ(stillDirty(), std::vector<long>{}) << "drawing an unchanged keyboard asked for another redraw";
}

TEST_F(KeyboardScreenshot, EveryPictureOfAKeyHasASharpBitmapAtTwiceItsPixels) {
    for (auto* button : allKeys()) {
        const auto& image = button->image();
        if (!image) continue;
        SCOPED_TRACE(testing::Message() << "key " << button->tag() << " " << image->name());
        const auto* one = image->bestRepresentationForScale(1);
        const auto* two = image->bestRepresentationForScale(2);
        // Both pointers are used right after this, so a missing one has to end the test.
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->scale, 1);
        // The scale is checked as well as the size, so a lookup at 2x that fell back to the 1x
        // bitmap would fail here.
        EXPECT_EQ(two->scale, 2);
        EXPECT_EQ(two->pixelWidth(), 2 * one->pixelWidth());
        EXPECT_EQ(two->pixelHeight(), 2 * one->pixelHeight());
    }
}

}  // namespace
