#pragma once
// Rectangle arithmetic shared by views and windows: frames from code taken as given except for
// the numbers no layout can use, and corner-wise conversion of rectangles.
#include "platform/foundation/NSGeometry.h"

#include <algorithm>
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

// Where a picture of `content` size goes in `frame`: scaled down to fit (never up) and centred;
// an empty rectangle when either has no area.
inline NSRect rectFitting(NSSize content, NSRect frame) {
    if (!(content.width > 0 && content.height > 0) || NSIsEmptyRect(frame)) return {frame.origin, {0, 0}};
    double scale = std::min({1.0, frame.size.width / content.width, frame.size.height / content.height});
    NSSize drawn{content.width * scale, content.height * scale};
    return {{frame.origin.x + (frame.size.width - drawn.width) / 2, frame.origin.y + (frame.size.height - drawn.height) / 2},
            drawn};
}

// Where a window of `frame` goes to lie inside `screen`: shrunk about its origin, keeping its
// aspect ratio, when it is wider or taller than the screen, then moved by as little as brings it
// inside. Unchanged when it lies inside already or the screen has no area.
inline NSRect frameFittingScreen(NSRect frame, NSRect screen) {
    if (NSIsEmptyRect(screen)) return frame;
    double scale = 1;
    if (frame.size.width > screen.size.width) scale = screen.size.width / frame.size.width;
    if (frame.size.height * scale > screen.size.height) scale = screen.size.height / frame.size.height;
    NSSize size{frame.size.width * scale, frame.size.height * scale};
    auto clamp = [](double origin, double length, double low, double span) {
        return std::clamp(origin, low, std::max(low, low + span - length));
    };
    return {{clamp(frame.origin.x, size.width, screen.origin.x, screen.size.width),
             clamp(frame.origin.y, size.height, screen.origin.y, screen.size.height)},
            size};
}
