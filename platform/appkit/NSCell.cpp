/*
 * Holds one value with its display settings, converts it between text and numbers, and draws it as
 * a line of text. The string and double setters go through setObjectValue, and a setter that finds
 * a real difference ends in changed(), which marks the control view for redrawing. Drawing reads
 * the settings afresh each time, so no styled text has to be kept up to date.
 */
#include "platform/appkit/NSCell.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSFont.h"
#include "platform/foundation/ClassRegistry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

NSCell::NSCell() { registerAppKitClasses(); }

// Stores the value directly, without setObjectValue, since a cell under construction has nothing
// to redraw.
NSCell::NSCell(std::string title) : NSCell() { value_ = Value(std::move(title)); }

void NSCell::registerClass() { ClassBuilder<NSCell>("NSCell", "NSObject"); }

std::string NSCell::stringValue() const {
    if (const std::string* s = value_.asString()) return *s;
    auto number = value_.doubleValue();
    if (!number) return {};
    // Integers bypass %g, which keeps six significant digits: the integer 1234567 prints in full,
    // while 1234567.5 becomes 1.23457e+06.
    if (value_.isInteger()) return std::to_string(*value_.asInteger());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", *number);
    return buffer;
}

void NSCell::setStringValue(std::string value) { setObjectValue(Value(std::move(value))); }

double NSCell::doubleValue() const {
    if (const std::string* s = value_.asString()) {
        // Reads the leading number and ignores the rest: "12 px" gives 12 and "abc" gives 0. Text
        // such as "inf" or "nan" also parses, hence the finite test.
        double parsed = std::strtod(s->c_str(), nullptr);
        return std::isfinite(parsed) ? parsed : 0;
    }
    return value_.doubleValue().value_or(0);
}

void NSCell::setDoubleValue(double value) { setObjectValue(Value(value)); }

int NSCell::intValue() const {
    double d = doubleValue();
    // Converting a double outside the range of int is undefined in C++, so such values give 0. The
    // test is negated so that NaN fails it as well. Values in range are cut towards zero: -2.7
    // gives -2.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return int(d);
}

void NSCell::setObjectValue(Value value) {
    if (value == value_) return;
    value_ = std::move(value);
    changed();
}

void NSCell::setState(long state) {
    // Two states are kept: any value but NSOffState, such as 2 or -1, is stored as NSOnState.
    state = state == NSOffState ? NSOffState : NSOnState;
    if (state == state_) return;
    state_ = state;
    changed();
}

void NSCell::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed();
}

void NSCell::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    changed();
}

void NSCell::setBordered(bool bordered) {
    if (bordered == bordered_) return;
    bordered_ = bordered;
    changed();
}

void NSCell::setImage(std::shared_ptr<NSImage> image) {
    // Compares pointers, so setting the same image object again after altering it causes no
    // redraw.
    if (image == image_) return;
    image_ = std::move(image);
    changed();
}

void NSCell::setFont(std::shared_ptr<NSFont> font) {
    if (font == font_) return;
    font_ = std::move(font);
    changed();
}

void NSCell::setAlignment(NSTextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    changed();
}

void NSCell::changed() {
    // A cell not attached to a view just keeps its new value.
    if (controlView_) controlView_->setNeedsDisplay(true);
}

// The base cell paints no border, even with bordered_ set; a subclass that wants one overrides
// this, as NSButtonCell does.
void NSCell::drawWithFrame(NSRect cellFrame, NSView* controlView) { drawInteriorWithFrame(cellFrame, controlView); }

void NSCell::drawInteriorWithFrame(NSRect cellFrame, NSView*) {
    std::string text = stringValue();
    if (text.empty() || NSIsEmptyRect(cellFrame)) return;
    NSStringAttributes attributes{
        {std::string(NSFontAttributeName), font_ ? font_ : NSFont::systemFontOfSize(NSFont::systemFontSize())},
        {std::string(NSForegroundColorAttributeName), enabled_ ? NSColor::blackColor() : NSColor::grayColor()},
        {std::string(NSParagraphStyleAttributeName), NSParagraphStyle::withAlignment(alignment_)}};
    NSAttributedString string(text, attributes);
    // Centres the text vertically and caps it at the frame: 16 high in a frame of 22 leaves 3 on
    // each side.
    double height = std::min(string.size().height, cellFrame.size.height);
    string.drawInRect({{cellFrame.origin.x, cellFrame.origin.y + (cellFrame.size.height - height) / 2},
                       {cellFrame.size.width, height}});
}
