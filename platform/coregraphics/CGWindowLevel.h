#pragma once
// Window levels by key, as the window server hands them out. Higher levels are in front.
#include <cstdint>

using CGWindowLevel = int32_t;
using CGWindowLevelKey = int32_t;

enum : CGWindowLevelKey {
    kCGBaseWindowLevelKey = 0,
    kCGMinimumWindowLevelKey = 1,
    kCGDesktopWindowLevelKey = 2,
    kCGBackstopMenuLevelKey = 3,
    kCGNormalWindowLevelKey = 4,
    kCGFloatingWindowLevelKey = 5,
    kCGTornOffMenuWindowLevelKey = 6,
    kCGDockWindowLevelKey = 7,
    kCGMainMenuWindowLevelKey = 8,
    kCGStatusWindowLevelKey = 9,
    kCGModalPanelWindowLevelKey = 10,
    kCGPopUpMenuWindowLevelKey = 11,
    kCGDraggingWindowLevelKey = 12,
    kCGScreenSaverWindowLevelKey = 13,
    kCGMaximumWindowLevelKey = 14,
    kCGOverlayWindowLevelKey = 15,
    kCGHelpWindowLevelKey = 16,
    kCGUtilityWindowLevelKey = 17,
    kCGDesktopIconWindowLevelKey = 18,
    kCGCursorWindowLevelKey = 19,
    kCGAssistiveTechHighWindowLevelKey = 20,
    kCGNumberOfWindowLevelKeys
};

inline constexpr CGWindowLevel kCGNormalWindowLevel = 0;
inline constexpr CGWindowLevel kCGFloatingWindowLevel = 3;
inline constexpr CGWindowLevel kCGStatusWindowLevel = 25;
inline constexpr CGWindowLevel kCGScreenSaverWindowLevel = 1000;
inline constexpr CGWindowLevel kCGMaximumWindowLevel = INT32_MAX - 16;

// The level for the key; an unknown key gives the normal level.
CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key);
