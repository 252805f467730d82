/*
 * Builds one rounded path and uses it twice: first as the clip for the pattern fill, then as the
 * outline stroked over the pattern's edge.
 */
#include "agent/ZNTGhostContentView.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"

void ZNTGhostContentView::registerClass() { ClassBuilder<ZNTGhostContentView>("ZNTGhostContentView", "NSView"); }

void ZNTGhostContentView::drawRect(NSRect dirtyRect) {
    NSRect bounds = this->bounds();
    // Half a point in, so the one-point outline falls on whole pixels at 1x.
    auto outline = NSBezierPath::bezierPathWithRoundedRect(
        NSMakeRect(0.5, 0.5, bounds.size.width - 1.0, bounds.size.height - 1.0), 4.0, 4.0);

    // The clip belongs to the saved state and must be gone before the stroke: a stroke is centred
    // on its path, so the clip would cut away the outer half.
    NSGraphicsContext::saveGraphicsState();
    outline->addClip();
    NSColor::colorWithPatternImage(NSImage::imageNamed("bgswatch-dark"))->drawSwatchInRect(dirtyRect);
    NSGraphicsContext::restoreGraphicsState();

    NSColor::darkGrayColor()->set();
    outline->stroke();
}
