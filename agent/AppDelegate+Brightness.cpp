// AppDelegate's brightness query, asked by the keyboard's brightness floor.
#include "agent/AppDelegate.h"

#include "platform/coregraphics/CGDisplay.h"
#include "platform/iokit/IOGraphics.h"

#include <cstdio>

namespace {
constexpr uint32_t kMaxDisplays = 16;
}

float AppDelegate::currentBrightness() {
    CGDirectDisplayID displays[kMaxDisplays];
    uint32_t count = 0;
    CGError error = CGGetActiveDisplayList(kMaxDisplays, displays, &count);
    if (error != kCGErrorSuccess) {
        std::printf("cannot get list of displays (error %d)\n", error);
        return -1.0f;
    }
    for (uint32_t i = 0; i < count && i < kMaxDisplays; ++i) {
        if (!CGDisplayCurrentMode(displays[i])) continue;
        float brightness = 0;
        IOReturn status =
            IODisplayGetFloatParameter(CGDisplayIOServicePort(displays[i]), 0, kIODisplayBrightnessKey, &brightness);
        if (status == kIOReturnSuccess) return brightness;
        std::fprintf(stderr, "failed to get brightness of display 0x%x (error %d)", displays[i], status);
    }
    return -1.0f;
}
