#pragma once
// Framebuffer and display services: display parameters ("brightness") and the transform request
// that a framebuffer probe carries (IOServiceRequestProbe with kIOFBSetTransform and a rotation code
// in bits 16 and up). The service is the one CGDisplayIOServicePort gives for a display.
#include "platform/iokit/IOKitLib.h"

#include <string_view>

using CFStringRef = std::string_view;

inline constexpr CFStringRef kIODisplayBrightnessKey = "brightness";

// Probe options of a framebuffer: the transform request and its rotation codes (<< 16).
inline constexpr uint32_t kIOFBSetTransform = 0x00000400;
inline constexpr uint32_t kIOFBTransformShift = 16;
inline constexpr uint32_t kIOFBSwapAxes = 0x00000010;
inline constexpr uint32_t kIOFBInvertX = 0x00000020;
inline constexpr uint32_t kIOFBInvertY = 0x00000040;
inline constexpr uint32_t kIOScaleRotate0 = 0x00000000;
inline constexpr uint32_t kIOScaleRotate90 = kIOFBSwapAxes | kIOFBInvertX;   // 0x30
inline constexpr uint32_t kIOScaleRotate180 = kIOFBInvertX | kIOFBInvertY;   // 0x60
inline constexpr uint32_t kIOScaleRotate270 = kIOFBSwapAxes | kIOFBInvertY;  // 0x50

// Reads a float parameter of the display behind the service. kIOReturnSuccess and *value set, or the
// failure (unknown parameter, no display, a display that cannot report it).
IOReturn IODisplayGetFloatParameter(io_service_t service, IOOptionBits options, CFStringRef parameterName,
                                    float* value);
IOReturn IODisplaySetFloatParameter(io_service_t service, IOOptionBits options, CFStringRef parameterName,
                                    float value);
