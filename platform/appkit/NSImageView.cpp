/*
 * Draws the cell's image directly in a fitted rectangle, without going through the cell's own
 * drawing.
 */
#include "platform/appkit/NSImageView.h"

#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"

void NSImageView::registerClass() { ClassBuilder<NSImageView>("NSImageView", "NSControl"); }

void NSImageView::drawRect(NSRect) {
    const auto& picture = image();
    if (!picture) return;
    NSRect rect = rectFitting(picture->size(), bounds());
    // NSZeroRect as the source means the whole image.
    if (!NSIsEmptyRect(rect)) picture->drawInRect(rect, NSZeroRect, NSCompositeSourceOver, 1.0);
}
