// The look of a key: dark rounded bezel with a soft two-line edge, purple face while the key is
// on (a latched modifier), a dark veil while it is pressed, the picture only while no modifier
// title hides it, and a white title. High contrast: near-black face inside a 2-point white
// outline, amber while on, white while held, the title and picture dark on the light faces.
#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr double kCornerRadius = 3.0;
constexpr double kMinimumBezelHeight = 5.0;
// High contrast: the outline's width, and the room a scaled title leaves on each side of it.
constexpr double kHighContrastOutlineWidth = 2.0;
constexpr double kScaledTitleMargin = kHighContrastOutlineWidth + 4.0;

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

// Every title against its face at least 7:1 (light on dark: about 19:1; dark on amber 12:1, on
// white 21:1).
struct HighContrastLook {
    std::shared_ptr<NSColor> face = NSColor::colorWithDeviceWhite(0.05, 1.0);
    std::shared_ptr<NSColor> onFace = NSColor::colorWithDeviceRed(1.0, 0.75, 0.0, 1.0);
    std::shared_ptr<NSColor> heldFace = NSColor::whiteColor();
    std::shared_ptr<NSColor> outline = NSColor::whiteColor();
    std::shared_ptr<NSColor> darkTitle = NSColor::blackColor();

    static const HighContrastLook& shared() {
        static const auto* look = new HighContrastLook;
        return *look;
    }
};

std::shared_ptr<NSBezierPath> roundedInset(NSRect frame, double inset) {
    return NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, inset, inset), kCornerRadius, kCornerRadius);
}

}  // namespace

void QV_KeyboardButtonCell::drawWithFrame(NSRect cellFrame, NSView* controlView) {
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    int settled = drawsSinceChanged_;
    if (context && settled >= kDirectDraws) {
        if (!face_) face_ = std::make_unique<KeptLayer>();
        context->drawLayer(*face_, cellFrame, [&] { NSButtonCell::drawWithFrame(cellFrame, controlView); });
    } else {
        NSButtonCell::drawWithFrame(cellFrame, controlView);
    }
    // What the drawing itself changed (a title made white) is in the picture it drew.
    drawsSinceChanged_ = std::min(settled + 1, kDirectDraws);
}

void QV_KeyboardButtonCell::changed() {
    // Forgotten in place: a drawing of the face may be under way.
    if (face_) face_->forget();
    drawsSinceChanged_ = 0;
    NSButtonCell::changed();
}

void QV_KeyboardButtonCell::drawBezelWithFrame(NSRect frame, NSView*) {
    if (frame.size.height < kMinimumBezelHeight) return;
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context) return;
    // Every key of a size and state has the same face: a context that keeps pixels draws it once.
    // The name holds all the face depends on besides its size.
    bool on = state() == NSOnState, pressed = isHighlighted(), highContrast = appearance_.highContrast;
    std::string name = std::string(highContrast ? "high contrast key bezel" : "key bezel") + (on ? " on" : " off") +
                       (pressed ? " pressed" : "");
    context->drawLayer(name, frame, [&] {
        if (highContrast)
            drawHighContrastBezel(frame, on, pressed);
        else
            drawBezel(frame, on, pressed);
    });
}

void QV_KeyboardButtonCell::drawHighContrastBezel(NSRect frame, bool on, bool pressed) {
    const HighContrastLook& look = HighContrastLook::shared();
    // Held outweighs on: the key under the finger is the one to see.
    (pressed ? look.heldFace : on ? look.onFace : look.face)->setFill();
    roundedInset(frame, 0)->fill();
    // The whole width of the line inside the frame, so neighbouring keys never share it.
    auto outline = roundedInset(frame, kHighContrastOutlineWidth / 2);
    outline->setLineWidth(kHighContrastOutlineWidth);
    look.outline->setStroke();
    outline->stroke();
}

bool QV_KeyboardButtonCell::drawsDarkOnLight() const {
    return appearance_.highContrast && (isHighlighted() || state() == NSOnState);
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

namespace {

// The picture in the dark title colour, at the scale it is drawn at: the key pictures are light
// shapes on clear, which a light face would swallow. Named pictures live as long as the process,
// so their dark copies are kept by name.
std::shared_ptr<NSImage> darkCopy(const NSImage& image, double scale) {
    static std::map<std::pair<std::string, double>, std::shared_ptr<NSImage>> kept;
    std::pair<std::string, double> key{image.name(), scale};
    if (!image.name().empty())
        if (auto found = kept.find(key); found != kept.end()) return found->second;
    NSRect whole{{0, 0}, image.size()};
    auto context = ImageGraphicsContext::create(whole.size, scale);
    {
        NSGraphicsContext::CurrentScope current(context);
        image.drawInRect(whole, NSZeroRect, NSCompositeSourceOver, 1.0);
        HighContrastLook::shared().darkTitle->setFill();
        NSRectFillUsingOperation(whole, NSCompositeSourceAtop);
    }
    auto copy = context->makeImage();
    copy->setSize(whole.size);
    if (!image.name().empty()) kept.emplace(std::move(key), copy);
    return copy;
}

// The title with every font `scale` times its size.
std::shared_ptr<NSMutableAttributedString> scaledTitle(const NSAttributedString& title, double scale) {
    auto scaled = title.mutableCopy();
    for (const auto& run : title.runs()) {
        auto font = ResolvedTextAttributes::from(run.attributes).font;
        scaled->addAttribute(NSFontAttributeName,
                             std::make_shared<NSFont>(font->fontName(), font->familyName(), font->pointSize() * scale,
                                                      font->isBold(), font->isItalic(), font->isSystemFont()),
                             run.range);
    }
    return scaled;
}

}  // namespace

void QV_KeyboardButtonCell::drawImage(NSImage* image, NSRect frame, NSView* controlView) {
    // A modifier title hides the picture, except the placeholder title of one space.
    if (modifierState().value_or(0) != 0 && title() != " ") return;
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (image && image->isValid() && context && drawsDarkOnLight()) {
        auto dark = darkCopy(*image, context->backingScaleFactor());
        return NSButtonCell::drawImage(dark.get(), frame, controlView);
    }
    NSButtonCell::drawImage(image, frame, controlView);
}

NSRect QV_KeyboardButtonCell::drawTitle(const NSAttributedString& title, NSRect frame, NSView* controlView) {
    auto white = title.mutableCopy();
    white->addAttribute(NSForegroundColorAttributeName, NSColor::whiteColor(), {0, white->length()});
    white->fixAttributesInRange({0, white->length()});
    // Kept as the cell's title: an equal title changes nothing, so only the first draw after a
    // title change marks the key once more. The kept title stays white at the description's size,
    // whatever the appearance: the platform hands it back at the next draw.
    setAttributedTitle(white);
    bool dark = drawsDarkOnLight();
    if (!dark && appearance_.titleScale == 1.0) return NSButtonCell::drawTitle(*white, frame, controlView);

    std::shared_ptr<NSMutableAttributedString> shown = white;
    if (appearance_.titleScale > 1.0) {
        shown = scaledTitle(*white, appearance_.titleScale);
        // As large as fits on one line inside the key, never smaller than the description's.
        double room = frame.size.width - 2 * kScaledTitleMargin, width = shown->size().width;
        if (width > room && width > 0) {
            double fitting = std::max(1.0, appearance_.titleScale * room / width);
            shown = fitting > 1.0 ? scaledTitle(*white, fitting) : white->mutableCopy();
        }
    }
    if (dark) {
        if (shown == white) shown = white->mutableCopy();
        shown->addAttribute(NSForegroundColorAttributeName, HighContrastLook::shared().darkTitle, {0, shown->length()});
    }
    return NSButtonCell::drawTitle(*shown, frame, controlView);
}
