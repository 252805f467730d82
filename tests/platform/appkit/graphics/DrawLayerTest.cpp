// A layer drawn through drawLayer: the pixels a direct drawing makes, wherever it lands on the
// pixels, kept under its name and size (or by its owner), and drawn afresh when either changes.
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/KeptLayer.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A key's face, much as the keyboard draws one: an opaque gradient in a rounded outline, a
// translucent ring, a veil through a rounded clip.
void drawFace(NSRect frame, const NSColor& veil) {
    NSGradient base(NSColor::colorWithDeviceWhite(0.2, 1), NSColor::colorWithDeviceWhite(0.6, 1));
    // The clip for the gradient has to end before the ring is stroked, or the outline would cut
    // into it. Hence one save and restore pair for each clip.
    NSGraphicsContext::saveGraphicsState();
    auto outline = NSBezierPath::bezierPathWithRoundedRect(frame, 3, 3);
    outline->addClip();
    base.drawInRect(outline->bounds(), 90);
    NSGraphicsContext::restoreGraphicsState();
    // Being translucent, the ring and the veil mix with what lies beneath, so their pixels come
    // out right only if a layer is composited in the same way as a direct drawing.
    NSColor::colorWithDeviceWhite(1, 0.3)->setStroke();
    NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 1.5, 1.5), 3, 3)->stroke();
    NSGraphicsContext::saveGraphicsState();
    NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 2, 2), 3, 3)->addClip();
    veil.setFill();
    // Source-over blends the translucent veil with the face; a plain copy would replace the
    // gradient.
    NSRectFillUsingOperation(frame, NSCompositeSourceOver);
    NSGraphicsContext::restoreGraphicsState();
}

// A background that differs from pixel to pixel, so any compositing difference shows.
std::shared_ptr<ImageGraphicsContext> canvas(double scale) {
    auto context = ImageGraphicsContext::create({60, 40}, scale);
    // Drawing calls go to the current context, and the scope makes this one current until the
    // function returns.
    NSGraphicsContext::CurrentScope scope(context);
    NSGradient(NSColor::colorWithDeviceRed(0.9, 0.1, 0.2, 0.7), NSColor::colorWithDeviceRed(0.1, 0.8, 0.3, 1))
        .drawInRect({{0, 0}, {60, 40}}, 30);
    return context;
}

// Compares for exact equality, with no tolerance. The loops run over a's size, so both contexts
// must have the same pixel size, as two canvases of one scale do.
bool samePixels(const ImageGraphicsContext& a, const ImageGraphicsContext& b) {
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
    return true;
}

}  // namespace

TEST(DrawLayer, HasThePixelsOfADirectDrawingAtEveryScalePhaseAndFlip) {
    auto veil = NSColor::colorWithCalibratedWhite(0, 0.35);
    // The offsets mean different pixel phases at each scale: 0.25 is a quarter of a pixel at scale
    // 1 but half a pixel at scale 2, where 0.5 is a whole pixel again.
    for (double scale : {1.0, 2.0})
        for (double offset : {0.0, 0.25, 0.5})
            for (bool flipped : {false, true}) {
                auto direct = canvas(scale), layered = canvas(scale), owned = canvas(scale);
                // A new kept layer for each combination, so that nothing kept at another scale,
                // phase or flip can help or spoil this one.
                KeptLayer kept;
                // Boxes of one size at the same phase: the second is the kept layer, drawn by
                // the owner's the second time and kept from then on.
                for (double x : {5.0, 31.0, 31.0}) {
                    NSRect frame{{x + offset, 6 + offset}, {24, 20}};
                    for (auto* context : {direct.get(), layered.get(), owned.get()}) {
                        context->save();
                        if (flipped) {
                            // Turns the y axis over within the height of 40, so y becomes 40 - y.
                            // All three contexts must get the same transform before they draw.
                            context->translateBy(0, 40);
                            context->scaleBy(1, -1);
                        }
                    }
                    {
                        NSGraphicsContext::CurrentScope scope(direct);
                        drawFace(frame, *veil);
                    }
                    {
                        NSGraphicsContext::CurrentScope scope(layered);
                        layered->drawLayer("face", frame, [&] { drawFace(frame, *veil); });
                    }
                    {
                        NSGraphicsContext::CurrentScope scope(owned);
                        owned->drawLayer(kept, frame, [&] { drawFace(frame, *veil); });
                    }
                    // Without the restore the flips would add up, and every second drawing would
                    // be upright again.
                    for (auto* context : {direct.get(), layered.get(), owned.get()}) context->restore();
                }
                // Makes sure that the comparison of the owned canvas really covered kept pixels
                // and not three direct drawings.
                EXPECT_TRUE(kept.holdsPixels());
                EXPECT_TRUE(samePixels(*direct, *layered))
                    << "scale " << scale << " offset " << offset << (flipped ? " flipped" : "");
                EXPECT_TRUE(samePixels(*direct, *owned))
                    << "kept by its owner: scale " << scale << " offset " << offset << (flipped ? " flipped" : "");
            }
}

TEST(DrawLayer, ANewNameOrSizeDrawsAfreshAndARecordingSeesTheDrawing) {
    auto context = ImageGraphicsContext::create({40, 20}, 1);
    NSGraphicsContext::CurrentScope scope(context);
    int drawn = 0;
    // The counter rises only when the drawing is run, so an unchanged count means that the pixels
    // came from the kept layer.
    auto fill = [&](const char* name, NSRect box, std::shared_ptr<NSColor> color) {
        context->drawLayer(name, box, [&] {
            ++drawn;
            color->setFill();
            NSRectFill(box);
        });
    };
    // A named layer is kept from its first drawing, unlike an owner's layer, which has to be asked
    // for twice.
    fill("red", {{0, 0}, {10, 10}}, NSColor::colorWithDeviceRed(1, 0, 0, 1));
    fill("red", {{20, 0}, {10, 10}}, NSColor::colorWithDeviceRed(1, 0, 0, 1));
    EXPECT_EQ(drawn, 1) << "the same name and size at another place is the kept layer";
    fill("blue", {{20, 0}, {10, 10}}, NSColor::colorWithDeviceRed(0, 0, 1, 1));
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(context->pixelAtPoint({25, 5}), (ImageGraphicsContext::Pixel{0, 0, 255, 255}));
    fill("red", {{20, 0}, {12, 12}}, NSColor::colorWithDeviceRed(1, 0, 0, 1));
    EXPECT_EQ(drawn, 3) << "another size";
    // The point lies inside the 12 by 12 box but outside a 10 by 10 one at the same place, so
    // reusing the smaller layer would leave it unpainted.
    EXPECT_EQ(context->pixelAtPoint({31, 11}), (ImageGraphicsContext::Pixel{255, 0, 0, 255}));

    auto recording = RecordingGraphicsContext::create({40, 20});
    NSGraphicsContext::CurrentScope recorded(recording);
    // This name and size were drawn and kept above, yet the drawing must run again, because a
    // recording needs the calls themselves.
    recording->drawLayer("red", {{0, 0}, {10, 10}}, [&] { ++drawn; });
    EXPECT_EQ(drawn, 4);
}

// The owner's layer is kept once it is asked for twice running at one size and pixel phase, and
// drawn again only when the owner forgets it (even while it is being drawn) or it is asked for
// at another size or phase, which is drawn directly until it is asked for there twice.
TEST(DrawLayer, ALayerKeptByItsOwnerIsDrawnAgainOnlyWhenForgottenOrPlacedOtherwise) {
    auto context = ImageGraphicsContext::create({40, 20}, 2);
    NSGraphicsContext::CurrentScope scope(context);
    KeptLayer kept;
    int drawn = 0;
    std::shared_ptr<NSColor> color = NSColor::colorWithDeviceRed(1, 0, 0, 1);
    // A hook that runs inside the drawing. It starts as a function that does nothing because
    // calling an empty std::function throws.
    std::function<void()> duringDrawing = [] {};
    auto fill = [&](NSRect box) {
        // The lambda reads color and duringDrawing through references, so assigning to them later
        // changes what the next drawing does.
        context->drawLayer(kept, box, [&] {
            ++drawn;
            color->setFill();
            NSRectFill(box);
            duringDrawing();
        });
        return kept.holdsPixels();
    };
    // The count goes 1 for the direct drawing, 2 for the one that is kept, and stays at 2 for the
    // third call, which uses the kept pixels.
    EXPECT_FALSE(fill({{0, 0}, {10, 10}})) << "asked for once";
    EXPECT_TRUE(fill({{20, 0}, {10, 10}})) << "the same size at the same phase elsewhere";
    EXPECT_TRUE(fill({{0, 0}, {10, 10}}));
    EXPECT_EQ(drawn, 2);
    // At scale 2 the x of 20.25 falls on pixel 40.5, half a pixel off the earlier phase. The old
    // pixels are let go at once, and neither this nor the next box is kept on its first request.
    EXPECT_FALSE(fill({{20.25, 0}, {10, 10}})) << "another pixel phase";
    EXPECT_FALSE(fill({{20, 0}, {12, 12}})) << "another size";
    EXPECT_TRUE(fill({{20, 0}, {12, 12}}));
    EXPECT_EQ(drawn, 5);

    // The layer cannot notice a new colour, since only size and phase are compared. The owner has
    // to call forget whenever its drawing would look different.
    color = NSColor::colorWithDeviceRed(0, 0, 1, 1);
    kept.forget();
    EXPECT_FALSE(kept.holdsPixels());
    // Forgetting drops the pixels but not the size and phase last asked for, so a single drawing
    // is enough to keep the layer again.
    EXPECT_TRUE(fill({{20, 0}, {12, 12}})) << "drawn again where it was asked for last";
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(context->pixelAtPoint({31, 11}), (ImageGraphicsContext::Pixel{0, 0, 255, 255}));

    duringDrawing = [&] { kept.forget(); };
    // Forgotten here first, because otherwise the kept pixels would be used and the hook would
    // never run.
    kept.forget();
    EXPECT_FALSE(fill({{20, 0}, {12, 12}})) << "forgotten while it was drawn";
    duringDrawing = [] {};
    // The drawing that was interrupted counted as 7. This one makes 8 and is kept, so the call
    // after it adds nothing.
    fill({{20, 0}, {12, 12}});
    fill({{20, 0}, {12, 12}});
    EXPECT_EQ(drawn, 8);

    auto recording = RecordingGraphicsContext::create({40, 20});
    NSGraphicsContext::CurrentScope recorded(recording);
    recording->drawLayer(kept, {{0, 0}, {10, 10}}, [&] { ++drawn; });
    EXPECT_EQ(drawn, 9) << "a recording sees every drawing";
}

TEST(DrawLayer, ReleasingKeptPixelsLetsGoOfEveryOwnersLayerAndOfTheNamedOnes) {
    auto context = ImageGraphicsContext::create({40, 20}, 2);
    NSGraphicsContext::CurrentScope scope(context);
    KeptLayer first, second;
    int drawn = 0;
    // Each owner gets its own box and size, which shows that the release is not tied to one layer
    // or one shape.
    auto fill = [&](KeptLayer& kept, NSRect box) {
        context->drawLayer(kept, box, [&] { NSRectFill(box); });
        return kept.holdsPixels();
    };
    auto named = [&] { context->drawLayer("face", {{0, 0}, {10, 10}}, [&] { ++drawn; }); };
    // Two rounds are needed because an owner's layer is kept at its second request. The named
    // layer is kept in the first round, so its drawing runs once.
    for (int i = 0; i < 2; ++i) {
        fill(first, {{0, 0}, {10, 10}});
        fill(second, {{20, 0}, {8, 8}});
        named();
    }
    ASSERT_TRUE(first.holdsPixels() && second.holdsPixels());
    EXPECT_EQ(drawn, 1);

    // Called on the class and not on a context: it reaches layers held by separate owners as well
    // as those kept by name.
    ImageGraphicsContext::releaseKeptPixels();
    EXPECT_FALSE(first.holdsPixels());
    EXPECT_FALSE(second.holdsPixels());
    named();
    EXPECT_EQ(drawn, 2);
    // Like forget, the release leaves the owner's last size and phase in place, so the layer does
    // not have to be asked for twice again.
    EXPECT_TRUE(fill(first, {{0, 0}, {10, 10}})) << "kept again at its first drawing where it was";
}
