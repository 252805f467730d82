#pragma once
// Rectangle arithmetic shared by views and windows: frames from code taken as given except for
// the numbers no layout can use, and corner-wise conversion of rectangles.
#include "platform/foundation/NSGeometry.h"

#include <cmath>

// NaN and infinities become 0, negative sizes 0: a frame every later division and surface can take.
inline NSRect usableFrame(NSRect r) {
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    auto size = [&](double v) { return std::max(0.0, finite(v)); };
    return {{finite(r.origin.x), finite(r.origin.y)}, {size(r.size.width), size(r.size.height)}};
}

// The rectangle spanned by two corner points, whichever way round they are.
inline NSRect rectSpanning(NSPoint a, NSPoint b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
}
