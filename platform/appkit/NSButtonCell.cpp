/*
 * Turns a button's type, state and highlight into a drawing, and keeps its plain and styled titles
 * in step. title_ holds the text, while attributedTitle_ is filled when a caller supplied its own
 * styling; otherwise the styled title is built on demand from the cell's font, alignment and
 * enabled state. Setters that alter the look compare first and call changed() on a real
 * difference, which makes it cheap to set the same values repeatedly. showsAlternate() decides
 * both which content is drawn and whether a new alternate needs a redraw.
 */
#include "platform/appkit/NSButtonCell.h"

#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Attribute values compare by what they draw: colours and fonts by value, the rest by identity.
bool sameAttributeValue(const std::shared_ptr<NSObject>& a, const std::shared_ptr<NSObject>& b) {
    // Two null values are equal here, so the next test catches the case where just one is null.
    if (a == b) return true;
    if (!a || !b) return false;
    if (auto* ca = dynamic_cast<NSColor*>(a.get()))
        if (auto* cb = dynamic_cast<NSColor*>(b.get())) return ca->isEqual(*cb);
    if (auto* fa = dynamic_cast<NSFont*>(a.get()))
        if (auto* fb = dynamic_cast<NSFont*>(b.get()))
            return fa->fontName() == fb->fontName() && fa->pointSize() == fb->pointSize();
    if (auto* pa = dynamic_cast<NSParagraphStyle*>(a.get()))
        if (auto* pb = dynamic_cast<NSParagraphStyle*>(b.get()))
            return pa->alignment() == pb->alignment() && pa->lineBreakMode() == pb->lineBreakMode();
    // Values of different kinds, or of a kind not listed above, count as different; the cost is a
    // redraw that may change nothing.
    return false;
}

// Equal sizes plus every name of one run found in the other make the attribute sets equal, so no
// reverse lookup is needed. Runs are compared pairwise: the same text split at other positions
// counts as different even if it would look alike.
bool sameAttributedString(const NSAttributedString& a, const NSAttributedString& b) {
    if (a.string() != b.string() || a.runs().size() != b.runs().size()) return false;
    for (size_t i = 0; i < a.runs().size(); ++i) {
        const auto& ra = a.runs()[i];
        const auto& rb = b.runs()[i];
        if (!(ra.range == rb.range) || ra.attributes.size() != rb.attributes.size()) return false;
        for (const auto& [name, value] : ra.attributes) {
            auto other = rb.attributes.find(name);
            if (other == rb.attributes.end() || !sameAttributeValue(value, other->second)) return false;
        }
    }
    return true;
}

}  // namespace

NSButtonCell::NSButtonCell() {
    setAlignment(NSTextAlignmentCenter);
    setBordered(true);
}

NSButtonCell::NSButtonCell(std::string title) : NSButtonCell() { title_ = std::move(title); }

void NSButtonCell::registerClass() { ClassBuilder<NSButtonCell>("NSButtonCell", "NSCell"); }

void NSButtonCell::setButtonType(NSButtonType type) {
    if (type == buttonType_) return;
    buttonType_ = type;
    // Replaces the centred alignment set by the constructor, so the title starts next to the mark.
    // Changing to another type later leaves the alignment as it is.
    if (type == NSSwitchButton || type == NSRadioButton) setAlignment(NSTextAlignmentNatural);
    changed();
}

void NSButtonCell::setTitle(std::string title) {
    // The same text returns before the reset below, so styling given through setAttributedTitle
    // survives it; new text drops that styling.
    if (titleIs(title)) return;
    title_ = std::move(title);
    attributedTitle_.reset();
    changed();
}

void NSButtonCell::setAlternateTitle(std::string title) {
    if (title == alternateTitle_) return;
    alternateTitle_ = std::move(title);
    // A hidden alternate needs no redraw now: the state or highlight change that brings it into
    // view calls changed() itself.
    if (showsAlternate()) changed();
}

void NSButtonCell::setAlternateImage(std::shared_ptr<NSImage> image) {
    if (image == alternateImage_) return;
    alternateImage_ = std::move(image);
    if (showsAlternate()) changed();
}

void NSButtonCell::setImagePosition(NSCellImagePosition position) {
    if (position == imagePosition_) return;
    imagePosition_ = position;
    changed();
}

std::shared_ptr<NSAttributedString> NSButtonCell::attributedTitle() const {
    // Supplied styling is returned as it is, so the grey of a disabled cell applies just to the
    // title built below. That one is made anew on each call and therefore follows later changes of
    // font, alignment or enabled state.
    if (attributedTitle_ && attributedTitle_->string() == title_) return attributedTitle_;
    NSStringAttributes attributes{
        {std::string(NSFontAttributeName), font() ? font() : NSFont::systemFontOfSize(NSFont::systemFontSize())},
        {std::string(NSForegroundColorAttributeName), isEnabled() ? NSColor::blackColor() : NSColor::grayColor()},
        {std::string(NSParagraphStyleAttributeName), NSParagraphStyle::withAlignment(alignment())}};
    return std::make_shared<NSAttributedString>(title_, attributes);
}

void NSButtonCell::setAttributedTitle(std::shared_ptr<NSAttributedString> title) {
    // Null stands for an empty title, which lets the lines below dereference it.
    if (!title) title = std::make_shared<NSAttributedString>();
    // The text test comes first because it spares building a styled title when the strings already
    // differ. Comparing with attributedTitle() also covers a plain title: if the given attributes
    // match the derived ones, nothing is stored and the title keeps following the cell's font and
    // colour.
    if (title->string() == title_ && sameAttributedString(*attributedTitle(), *title)) return;
    // The text must be copied before the pointer is moved away on the next line.
    title_ = title->string();
    attributedTitle_ = std::move(title);
    changed();
}

bool NSButtonCell::togglesState() const {
    switch (buttonType_) {
    case NSPushOnPushOffButton:
    case NSToggleButton:
    case NSSwitchButton:
    case NSRadioButton:
    case NSOnOffButton:
        return true;
    default:
        return false;
    }
}

// A toggle follows its state and a momentary change button its highlight. The other types never
// show their alternates, even while on or pressed.
bool NSButtonCell::showsAlternate() const {
    if (buttonType_ == NSToggleButton) return state() == NSOnState;
    if (buttonType_ == NSMomentaryChangeButton) return isHighlighted();
    return false;
}

void NSButtonCell::setPeriodicDelay(float delay, float interval) {
    // Written so that NaN fails every test and lands in "does not repeat".
    bool repeats = delay >= 0 && delay <= kMaximumPeriodicDelay && interval >= 0;
    periodicDelay_ = repeats ? delay : std::numeric_limits<float>::infinity();
    // NaN fails this comparison too and gets the floor. For example, (0.5, 0) is stored as 0.5 and
    // 0.02, while (0.5, -1) is stored as infinity and 0.02.
    periodicInterval_ = interval >= kMinimumPeriodicInterval ? interval : kMinimumPeriodicInterval;
}

void NSButtonCell::getPeriodicDelay(float* delay, float* interval) const {
    if (delay) *delay = periodicDelay_;
    if (interval) *interval = periodicInterval_;
}

void NSButtonCell::drawWithFrame(NSRect cellFrame, NSView* controlView) {
    // The constructor turns the border on for every type, so check boxes and radio buttons have to
    // be excluded here by type.
    bool marked = buttonType_ == NSSwitchButton || buttonType_ == NSRadioButton;
    if (isBordered() && !marked) drawBezelWithFrame(cellFrame, controlView);
    drawInteriorWithFrame(cellFrame, controlView);
}

void NSButtonCell::drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) {
    NSRect titleFrame = cellFrame;
    if (buttonType_ == NSSwitchButton || buttonType_ == NSRadioButton) {
        // A check box or radio mark at the left, the title after it.
        double side = std::min(14.0, cellFrame.size.height);
        // In a frame 100 wide and 20 high the side is 14, so the mark sits 1 from the left and 3
        // from the frame's origin vertically. The title then starts at 19 and is 81 wide.
        NSRect mark{{cellFrame.origin.x + 1, cellFrame.origin.y + (cellFrame.size.height - side) / 2}, {side, side}};
        drawMark(mark, controlView && controlView->isFlipped());
        titleFrame.origin.x += side + 5;
        titleFrame.size.width = std::max(0.0, titleFrame.size.width - side - 5);
    }
    bool alternate = showsAlternate();
    // Without an alternate image the normal one stays, so a button with just an alternate title
    // keeps its picture.
    const auto& shownImage = alternate && alternateImage_ ? alternateImage_ : image();
    // The image gets the whole cell frame, and unless the position is NSImageOnly the title is
    // drawn afterwards, on top of it.
    if (shownImage && imagePosition_ != NSNoImage) drawImage(shownImage.get(), cellFrame, controlView);
    if (imagePosition_ == NSImageOnly) return;
    std::shared_ptr<NSAttributedString> title = attributedTitle();
    if (alternate && !alternateTitle_.empty()) {
        // The alternate title is plain text, so it borrows the attributes at the start of the main
        // title.
        title = std::make_shared<NSAttributedString>(alternateTitle_, title->attributesAtIndex(0));
    }
    if (title->length() > 0) drawTitle(*title, titleFrame, controlView);
}

void NSButtonCell::drawMark(NSRect mark, bool flipped) {
    bool enabled = isEnabled();
    auto box = buttonType_ == NSRadioButton ? NSBezierPath::bezierPathWithOvalInRect(mark)
                                            : NSBezierPath::bezierPathWithRoundedRect(mark, 3, 3);
    NSColor::colorWithCalibratedWhite(enabled ? 1 : kDisabledFaceWhite, 1)->setFill();
    box->fill();
    NSColor::colorWithCalibratedWhite(enabled ? kOutlineWhite : kDisabledOutlineWhite, 1)->setStroke();
    box->stroke();
    if (state() != NSOnState) return;
    auto markColor = NSColor::colorWithCalibratedWhite(enabled ? kMarkWhite : kDisabledMarkWhite, 1);
    double side = mark.size.width;
    if (buttonType_ == NSRadioButton) {
        markColor->setFill();
        // Insetting by a quarter on each side leaves a dot half as wide as the circle: 7 for a
        // mark of 14.
        NSBezierPath::bezierPathWithOvalInRect(NSInsetRect(mark, side / 4, side / 4))->fill();
        return;
    }
    // A check mark: a short stroke down to the bottom third, a long one up to the top right.
    auto at = [&](double x, double y) {
        // Points are given as fractions of the mark with y pointing up, and mirrored in a flipped
        // view so the check does not appear upside down. With a side of 14, the low point (0.42,
        // 0.28) lands at y 3.92, or at 10.08 when flipped.
        return NSMakePoint(mark.origin.x + x * side, mark.origin.y + (flipped ? 1 - y : y) * side);
    };
    auto check = NSBezierPath::bezierPath();
    check->moveToPoint(at(0.22, 0.52));
    check->lineToPoint(at(0.42, 0.28));
    check->lineToPoint(at(0.78, 0.76));
    check->setLineWidth(side / 7);
    markColor->setStroke();
    check->stroke();
}

void NSButtonCell::drawBezelWithFrame(NSRect frame, NSView*) {
    if (NSIsEmptyRect(frame)) return;
    auto path = NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 0.5, 0.5), 4, 4);
    // A toggle says its state with its alternate title or image; only push-on/push-off buttons stay
    // pressed in while on.
    bool staysIn = (buttonType_ == NSPushOnPushOffButton || buttonType_ == NSOnOffButton) && state() == NSOnState;
    bool pressed = isHighlighted() || staysIn;
    // Pressed is tested before enabled, so a disabled button that is on and stays in keeps its
    // darker face; its outline still turns pale.
    double face = pressed ? 0.75 : isEnabled() ? 0.95 : kDisabledFaceWhite;
    NSColor::colorWithCalibratedWhite(face, 1)->setFill();
    path->fill();
    NSColor::colorWithCalibratedWhite(isEnabled() ? kOutlineWhite : kDisabledOutlineWhite, 1)->setStroke();
    path->stroke();
}

void NSButtonCell::drawImage(NSImage* image, NSRect frame, NSView*) {
    if (!image) return;
    NSRect rect = rectFitting(image->size(), frame);
    // NSZeroRect as the source means the whole image. A disabled button shows it at half opacity.
    if (!NSIsEmptyRect(rect)) image->drawInRect(rect, NSZeroRect, NSCompositeSourceOver, isEnabled() ? 1.0 : 0.5);
}

NSRect NSButtonCell::drawTitle(const NSAttributedString& title, NSRect frame, NSView*) {
    if (NSIsEmptyRect(frame)) return {frame.origin, {0, 0}};
    // Capping the height keeps the offset below from going negative: a title 16 high in a frame of
    // 24 starts 4 in, and one 30 high fills the frame from its origin.
    double height = std::min(title.size().height, frame.size.height);
    NSRect rect{{frame.origin.x, frame.origin.y + (frame.size.height - height) / 2}, {frame.size.width, height}};
    title.drawInRect(rect);
    return rect;
}
