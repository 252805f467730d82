#include "platform/coregraphics/CGWindowLevel.h"

#include <climits>

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key) {
    static constexpr CGWindowLevel levels[kCGNumberOfWindowLevelKeys] = {
        INT32_MIN,              // base
        INT32_MIN + 5,          // minimum
        INT32_MIN + 20,         // desktop
        -20,                    // backstop menu
        kCGNormalWindowLevel,   // normal
        kCGFloatingWindowLevel, // floating
        kCGFloatingWindowLevel, // torn-off menu
        20,                     // dock
        24,                     // main menu
        kCGStatusWindowLevel,   // status
        8,                      // modal panel
        101,                    // pop-up menu
        500,                    // dragging
        kCGScreenSaverWindowLevel,
        kCGMaximumWindowLevel,
        102,                    // overlay
        200,                    // help
        19,                     // utility
        INT32_MIN + 21,         // desktop icon
        INT32_MAX - 17,         // cursor
        1500,                   // assistive technology, high
    };
    if (key < 0 || key >= kCGNumberOfWindowLevelKeys) return kCGNormalWindowLevel;
    return levels[key];
}
