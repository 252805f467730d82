#pragma once
// Display services: the active displays, their modes, bounds and rotation, the framebuffer service
// behind each, and the reconfiguration callbacks. Callbacks run on the main run loop, once with
// kCGDisplayBeginConfigurationFlag before a change and once with the change's flags after it, for
// every display that takes part. Thread-safe.
#include "platform/coregraphics/CGGeometry.h"
#include "platform/iokit/IOKitLib.h"

#include <cstdint>
#include <memory>

using CGDirectDisplayID = uint32_t;
using CGDisplayCount = uint32_t;
using CGError = int32_t;
using CGDisplayChangeSummaryFlags = uint32_t;

inline constexpr CGDirectDisplayID kCGNullDirectDisplay = 0;

inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorFailure = 1000;
inline constexpr CGError kCGErrorIllegalArgument = 1001;
inline constexpr CGError kCGErrorInvalidConnection = 1002;
inline constexpr CGError kCGErrorNoneAvailable = 1011;

inline constexpr CGDisplayChangeSummaryFlags kCGDisplayBeginConfigurationFlag = 1 << 0;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayMovedFlag = 1 << 1;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplaySetMainFlag = 1 << 2;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplaySetModeFlag = 1 << 3;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayAddFlag = 1 << 4;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayRemoveFlag = 1 << 5;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayEnabledFlag = 1 << 8;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayDisabledFlag = 1 << 9;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayMirrorFlag = 1 << 10;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayUnMirrorFlag = 1 << 11;
inline constexpr CGDisplayChangeSummaryFlags kCGDisplayDesktopShapeChangedFlag = 1 << 12;

// A display mode: its size in points (as the unrotated panel gives it) and refresh rate.
struct CGDisplayMode {
    size_t width = 0;
    size_t height = 0;
    double refreshRate = 0;
};
using CGDisplayModeRef = std::shared_ptr<const CGDisplayMode>;

// Fills at most maxDisplays identifiers (main display first) and sets *displayCount to the number
// written; with a null list, *displayCount is the number of active displays.
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays, uint32_t* displayCount);
CGDirectDisplayID CGMainDisplayID();
// The current mode, or null for a display that has none (unknown, asleep).
CGDisplayModeRef CGDisplayCurrentMode(CGDirectDisplayID display);
size_t CGDisplayModeGetWidth(const CGDisplayModeRef& mode);
size_t CGDisplayModeGetHeight(const CGDisplayModeRef& mode);
// The display's rectangle in the global space; width and height swap at 90 and 270 degrees.
CGRect CGDisplayBounds(CGDirectDisplayID display);
size_t CGDisplayPixelsWide(CGDirectDisplayID display);
size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
// Degrees, 0 for an unknown display.
double CGDisplayRotation(CGDirectDisplayID display);
bool CGDisplayIsMain(CGDirectDisplayID display);
// The framebuffer service of the display, MACH_PORT_NULL for an unknown one. Identifier 0 gives the
// main display's. The caller does not release it.
io_service_t CGDisplayIOServicePort(CGDirectDisplayID display);

using CGDisplayReconfigurationCallBack = void (*)(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags,
                                                   void* userInfo);
// Registering the same callback and user data twice keeps one registration.
CGError CGDisplayRegisterReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo);
CGError CGDisplayRemoveReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo);
