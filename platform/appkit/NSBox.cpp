/*
 * Draws either a rounded outline with an optional title or a single separator line, chosen by
 * boxType_. Both setters ignore an equal value, so repeating a setting causes no redraw.
 */
#include "platform/appkit/NSBox.h"

#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

void NSBox::registerClass() { ClassBuilder<NSBox>("NSBox", "NSView"); }

void NSBox::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    setNeedsDisplay(true);
}

void NSBox::setBoxType(NSBoxType type) {
    if (type == boxType_) return;
    boxType_ = type;
    setNeedsDisplay(true);
}

void NSBox::drawRect(NSRect) {
    NSRect b = bounds();
    if (NSIsEmptyRect(b)) return;
    NSColor::grayColor()->setStroke();
    if (boxType_ == NSBoxSeparator) {
        // A separator is a line along its longer side, through the middle.
        auto line = NSBezierPath::bezierPath();
        // A square box counts as wide and gets the horizontal line.
        if (b.size.width >= b.size.height) {
            line->moveToPoint({0, NSMidY(b)});
            line->lineToPoint({b.size.width, NSMidY(b)});
        } else {
            line->moveToPoint({NSMidX(b), 0});
            line->lineToPoint({NSMidX(b), b.size.height});
        }
        line->stroke();
        return;
    }
    // The half-unit inset keeps a stroke one unit wide inside the bounds: a width of 100 is
    // outlined from 0.5 to 99.5, not clipped at the edges.
    NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(b, 0.5, 0.5), 4, 4)->stroke();
    if (!title_.empty()) drawAtPointWithAttributes(title_, {6, b.size.height - 16}, {});
}
