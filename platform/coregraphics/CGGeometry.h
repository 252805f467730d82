#pragma once
// CoreGraphics' geometry types: the same points, sizes and rectangles as NSGeometry.h (origin at the
// bottom left of the main display, in points).
#include "platform/foundation/NSGeometry.h"

using CGFloat = double;
using CGPoint = NSPoint;
using CGSize = NSSize;
using CGRect = NSRect;

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return NSMakeRect(x, y, width, height);
}
