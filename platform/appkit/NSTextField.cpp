/*
 * Draws a single block of text over an optional background and border, using the colours kept here
 * and the text, font, alignment and enabled state kept by NSControl. Setters that affect the look
 * mark the view for display, and drawRect() reads everything afresh.
 */
#include "platform/appkit/NSTextField.h"

#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSFont.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

NSTextField::NSTextField() { textColor_ = NSColor::blackColor(); }

NSTextField::NSTextField(NSRect frame) : NSControl(frame) { textColor_ = NSColor::blackColor(); }

void NSTextField::registerClass() { ClassBuilder<NSTextField>("NSTextField", "NSControl"); }

void NSTextField::setBezeled(bool bezeled) {
    if (bezeled == bezeled_) return;
    bezeled_ = bezeled;
    setNeedsDisplay(true);
}

void NSTextField::setDrawsBackground(bool draws) {
    if (draws == drawsBackground_) return;
    drawsBackground_ = draws;
    setNeedsDisplay(true);
}

void NSTextField::setTextColor(std::shared_ptr<NSColor> color) {
    // Null stands for black, so it is replaced before the comparison.
    if (!color) color = NSColor::blackColor();
    if (textColor_ && textColor_->isEqual(*color)) return;
    textColor_ = std::move(color);
    setNeedsDisplay(true);
}

void NSTextField::setBackgroundColor(std::shared_ptr<NSColor> color) {
    // A null colour is kept as it is and means no fill, even while drawsBackground_ is set.
    backgroundColor_ = std::move(color);
    setNeedsDisplay(true);
}

void NSTextField::drawRect(NSRect) {
    NSRect b = bounds();
    if (drawsBackground_ && backgroundColor_) backgroundColor_->drawSwatchInRect(b);
    if (bezeled_ || cell()->isBordered()) {
        // Drawn after the background, which would otherwise cover it. With the half-unit inset, a
        // line one unit wide covers 0 to 1 instead of losing its outer half to the clip.
        NSColor::grayColor()->setStroke();
        NSBezierPath::strokeRect(NSInsetRect(b, 0.5, 0.5));
    }
    std::string text = stringValue();
    if (text.empty()) return;
    NSStringAttributes attributes{
        {std::string(NSFontAttributeName), font() ? font() : NSFont::systemFontOfSize(NSFont::systemFontSize())},
        {std::string(NSForegroundColorAttributeName), isEnabled() ? textColor_ : NSColor::grayColor()},
        {std::string(NSParagraphStyleAttributeName), NSParagraphStyle::withAlignment(alignment())}};
    NSAttributedString string(text, attributes);
    NSRect inset = NSInsetRect(b, 2, 0);
    // Capping the height keeps the centring offset from going negative. In a field 22 high, text
    // 14 high starts at y 4; text 30 high is cut to 22 and starts at 0.
    double height = std::min(string.size().height, inset.size.height);
    string.drawInRect({{inset.origin.x, inset.origin.y + (inset.size.height - height) / 2}, {inset.size.width, height}});
}
