/*
 * Fills, frames and clips rectangles in the current context by wrapping them in paths; without a
 * context the calls do nothing.
 */
#include "platform/appkit/graphics/NSGraphics.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

void NSRectFill(NSRect rect) { NSRectFillUsingOperation(rect, NSCompositeCopy); }

void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation operation) {
    auto* context = NSGraphicsContext::currentContext();
    if (!context) return;
    context->fillPath(*NSBezierPath::bezierPathWithRect(rect), *context->state().fillColor, operation);
}

void NSFrameRect(NSRect rect) {
    auto* context = NSGraphicsContext::currentContext();
    if (!context || NSIsEmptyRect(rect)) return;
    // The stroke is centred on the path, so insetting by half its width keeps it inside: edges at
    // 0 and 10 move to 0.5 and 9.5, covering 0 to 1 and 9 to 10.
    auto frame = NSBezierPath::bezierPathWithRect(NSInsetRect(rect, 0.5, 0.5));
    frame->setLineWidth(1.0);
    context->strokePath(*frame, *context->state().fillColor);
}

void NSRectClip(NSRect rect) {
    if (auto* context = NSGraphicsContext::currentContext()) context->clipToPath(*NSBezierPath::bezierPathWithRect(rect));
}
