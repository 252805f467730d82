// The look of a key: dark rounded bezel with a soft two-line edge, purple face while the key is
// on (a latched modifier), a dark veil while it is pressed, the picture only while no modifier
// title hides it, and a white title.
#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

namespace {

constexpr double kCornerRadius = 3.0;
constexpr double kMinimumBezelHeight = 5.0;

// Made once: every key draws with the same colours on every redraw. The white levels 0.2, 0.21
// and 0.12 and the inner line's alpha 0.05 are single-precision numbers, as the look was tuned.
struct KeyLook {
    NSGradient base{NSColor::colorWithDeviceWhite(double(0.2f), 1.0), NSColor::colorWithDeviceWhite(double(0.21f), 1.0)};
    NSGradient face{std::vector<GradientStop>{{NSColor::colorWithCalibratedRed(0.12, 0.12, 0.12, 1.0), 0.0},
                                              {NSColor::colorWithCalibratedRed(0.15, 0.15, 0.15, 1.0), 0.5},
                                              {NSColor::colorWithCalibratedRed(0.2, 0.2, 0.2, 1.0), 1.0}}};
    std::shared_ptr<NSColor> onFace = NSColor::colorWithDeviceRed(0.2705, 0.2313, 0.3686, 1.0);
    std::shared_ptr<NSColor> outerEdge = NSColor::colorWithDeviceWhite(double(0.12f), 1.0);
    std::shared_ptr<NSColor> innerEdge = NSColor::colorWithDeviceWhite(1.0, double(0.05f));
    std::shared_ptr<NSColor> pressedVeil = NSColor::colorWithCalibratedWhite(0.0, 0.35);

    static const KeyLook& shared() {
        static const auto* look = new KeyLook;
        return *look;
    }
};

std::shared_ptr<NSBezierPath> roundedInset(NSRect frame, double inset) {
    return NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, inset, inset), kCornerRadius, kCornerRadius);
}

}  // namespace

void QV_KeyboardButtonCell::drawBezelWithFrame(NSRect frame, NSView*) {
    if (frame.size.height < kMinimumBezelHeight) return;
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context) return;
    // Every key of a size and state has the same face: a context that keeps pixels draws it once.
    // The name holds all the face depends on besides its size.
    bool on = state() == NSOnState, pressed = isHighlighted();
    context->drawLayer(std::string("key bezel") + (on ? " on" : " off") + (pressed ? " pressed" : ""), frame,
                       [&] { drawBezel(frame, on, pressed); });
}

void QV_KeyboardButtonCell::drawBezel(NSRect frame, bool on, bool pressed) {
    const KeyLook& look = KeyLook::shared();

    NSGraphicsContext::saveGraphicsState();
    auto outline = roundedInset(frame, 0);
    outline->addClip();
    look.base.drawInRect(outline->bounds(), 90);
    NSGraphicsContext::restoreGraphicsState();

    NSGraphicsContext::saveGraphicsState();
    auto face = roundedInset(frame, 2.0);
    face->addClip();
    // The button's own state: a modifier key stays on while it is latched.
    if (on) {
        look.onFace->setFill();
        face->fill();
    } else {
        look.face.drawInRect(face->bounds(), 270);
    }
    NSGraphicsContext::restoreGraphicsState();

    NSGraphicsContext::saveGraphicsState();
    look.outerEdge->setStroke();
    roundedInset(frame, 1.5)->stroke();
    NSGraphicsContext::restoreGraphicsState();

    NSGraphicsContext::saveGraphicsState();
    look.innerEdge->setStroke();
    roundedInset(frame, 2.5)->stroke();
    NSGraphicsContext::restoreGraphicsState();

    if (pressed) {
        NSGraphicsContext::saveGraphicsState();
        roundedInset(frame, 2.0)->addClip();
        look.pressedVeil->setFill();
        NSRectFillUsingOperation(frame, NSCompositeSourceOver);
        NSGraphicsContext::restoreGraphicsState();
    }
}

void QV_KeyboardButtonCell::drawImage(NSImage* image, NSRect frame, NSView* controlView) {
    // A modifier title hides the picture, except the placeholder title of one space.
    if (modifierState().value_or(0) != 0 && title() != " ") return;
    NSButtonCell::drawImage(image, frame, controlView);
}

NSRect QV_KeyboardButtonCell::drawTitle(const NSAttributedString& title, NSRect frame, NSView* controlView) {
    auto white = title.mutableCopy();
    white->addAttribute(NSForegroundColorAttributeName, NSColor::whiteColor(), {0, white->length()});
    white->fixAttributesInRange({0, white->length()});
    // Kept as the cell's title: an equal title changes nothing, so only the first draw after a
    // title change marks the key once more.
    setAttributedTitle(white);
    return NSButtonCell::drawTitle(*white, frame, controlView);
}
