/*
 * Times the drawing of one keyboard key into an image context at scale 2. Key builds its colours,
 * gradients and title once, outside the timed loops, and draw() paints them into whichever context
 * is current, so each benchmark installs a CurrentScope first. Both loops make the same draw()
 * call, so the gap between their times is the cost of creating and installing a context.
 */
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGradient.h"

#include <benchmark/benchmark.h>

namespace {
// The steps a keyboard key draws: gradient base and face under rounded clips, two edge lines
// and its title centred in a bold system font.
struct Key {
    NSGradient base{NSColor::colorWithDeviceWhite(0.2, 1), NSColor::colorWithDeviceWhite(0.21, 1)};
    NSGradient face{std::vector<GradientStop>{{NSColor::colorWithCalibratedRed(0.12, 0.12, 0.12, 1), 0.0},
                                              {NSColor::colorWithCalibratedRed(0.15, 0.15, 0.15, 1), 0.5},
                                              {NSColor::colorWithCalibratedRed(0.2, 0.2, 0.2, 1), 1.0}}};
    std::shared_ptr<NSColor> outer = NSColor::colorWithDeviceWhite(0.12, 1);
    std::shared_ptr<NSColor> inner = NSColor::colorWithDeviceWhite(1.0, 0.05);
    NSAttributedString title{"Tab", {{std::string(NSFontAttributeName), NSFont::boldSystemFontOfSize(13)},
                                     {std::string(NSForegroundColorAttributeName), NSColor::whiteColor()},
                                     {std::string(NSParagraphStyleAttributeName),
                                      NSParagraphStyle::withAlignment(NSTextAlignmentCenter)}}};

    void draw(NSRect frame) const {
        // addClip narrows the current clip, so each fill has its own save and restore; otherwise
        // the base's clip would still apply to the face and the edge lines.
        NSGraphicsContext::saveGraphicsState();
        auto rounded = NSBezierPath::bezierPathWithRoundedRect(frame, 3, 3);
        rounded->addClip();
        base.drawInRect(rounded->bounds(), 90);
        NSGraphicsContext::restoreGraphicsState();

        NSGraphicsContext::saveGraphicsState();
        auto facePath = NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 2, 2), 3, 3);
        facePath->addClip();
        // The angle is opposite to the base's 90, so the two gradients run in opposite directions.
        face.drawInRect(facePath->bounds(), 270);
        NSGraphicsContext::restoreGraphicsState();

        outer->setStroke();
        // The face starts 2 points in, so the insets of 1.5 and 2.5 put one line on either side of
        // its edge.
        NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 1.5, 1.5), 3, 3)->stroke();
        inner->setStroke();
        NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 2.5, 2.5), 3, 3)->stroke();

        NSSize size = title.size();
        // Only the vertical position is computed: in a 60-point frame at 0, a title 16 high starts
        // at 30 - 8 = 22. The rectangle keeps the full width, and the paragraph style centres the
        // text across it.
        title.drawInRect({{frame.origin.x, NSMidY(frame) - size.height / 2}, {frame.size.width, size.height}});
    }
};
}  // namespace

// One 60x60 key with its title into a 2x image context that the window's drawing reuses.
static void BM_DrawRoundedKeyWithTitle2x(benchmark::State& state) {
    Key key;
    auto context = ImageGraphicsContext::create({60, 60}, 2);
    // Declared after the context, so the scope ends before the context is released.
    NSGraphicsContext::CurrentScope current(context);
    for (auto _ : state) {
        key.draw(NSMakeRect(0, 0, 60, 60));
        benchmark::DoNotOptimize(context->pixel(60, 60));
    }
}
BENCHMARK(BM_DrawRoundedKeyWithTitle2x);

// The same with a fresh context each time, as a one-key screenshot would make.
static void BM_DrawRoundedKeyWithTitle2xNewContext(benchmark::State& state) {
    Key key;
    for (auto _ : state) {
        auto context = ImageGraphicsContext::create({60, 60}, 2);
        NSGraphicsContext::CurrentScope current(context);
        key.draw(NSMakeRect(0, 0, 60, 60));
        benchmark::DoNotOptimize(context->pixel(60, 60));
    }
}
BENCHMARK(BM_DrawRoundedKeyWithTitle2xNewContext);
