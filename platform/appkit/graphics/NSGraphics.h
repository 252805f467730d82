#pragma once
// Compositing operations and the rectangle functions of the drawing layer.
#include "platform/foundation/NSGeometry.h"

// How drawn pixels combine with what is already there (source = what is drawn now).
enum NSCompositingOperation : long {
    NSCompositeClear = 0,
    NSCompositeCopy = 1,
    NSCompositeSourceOver = 2,
    NSCompositeSourceIn = 3,
    NSCompositeSourceOut = 4,
    NSCompositeSourceAtop = 5,
    NSCompositeDestinationOver = 6,
    NSCompositeDestinationIn = 7,
    NSCompositeDestinationOut = 8,
    NSCompositeDestinationAtop = 9,
    NSCompositeXOR = 10,
    NSCompositePlusDarker = 11,
    NSCompositePlusLighter = 13,
};

inline const NSRect NSZeroRect{};

// Fills with the current fill colour, replacing what is there (copy), as the platform does.
void NSRectFill(NSRect rect);
void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation operation);
// Strokes a one-point frame just inside the rectangle with the current fill colour.
void NSFrameRect(NSRect rect);
// Intersects the current clip with the rectangle.
void NSRectClip(NSRect rect);
