#pragma once
// The agent's pictures as drawing code: the glyphs of the keyboard's special-function, arrow,
// layout and close keys and the panel's background swatch. Each draws itself into the current
// graphics context, in points, within its canvas (origin at the bottom left).
#include "platform/foundation/NSGeometry.h"

#include <span>
#include <string_view>

struct KeyboardImage {
    std::string_view name;  // the resource name: name.png and name@2x.png
    NSSize canvas;
    void (*draw)();
};

// Every picture the agent's bundle carries, in a fixed order.
std::span<const KeyboardImage> keyboardImages();
