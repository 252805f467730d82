#pragma once
// Pointer events as windows deliver them to views, the modifier-flag masks of key events, and the
// pointer's place on the screen (asked of the window server). Main thread only.
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>

class NSWindow;

enum NSEventType : unsigned long {
    NSLeftMouseDown = 1,
    NSLeftMouseUp = 2,
    NSRightMouseDown = 3,
    NSRightMouseUp = 4,
    NSMouseMoved = 5,
    NSLeftMouseDragged = 6,
    NSKeyDown = 10,
    NSKeyUp = 11,
    NSFlagsChanged = 12,
};

// Modifier flags of events and hot keys.
enum : unsigned long {
    NSAlphaShiftKeyMask = 1ul << 16,
    NSShiftKeyMask = 1ul << 17,
    NSControlKeyMask = 1ul << 18,
    NSAlternateKeyMask = 1ul << 19,
    NSCommandKeyMask = 1ul << 20,
    NSNumericPadKeyMask = 1ul << 21,
    NSHelpKeyMask = 1ul << 22,
    NSFunctionKeyMask = 1ul << 23,
    NSDeviceIndependentModifierFlagsMask = 0xffff0000ul,
};

class NSEvent : public NSObject {
public:
    // `location` is in the window's coordinates (or the top view's when there is no window).
    static std::shared_ptr<NSEvent> mouseEventWithType(NSEventType type, NSPoint location,
                                                       unsigned long modifierFlags, double timestamp,
                                                       NSWindow* window, long clickCount = 1);

    // The pointer in screen coordinates, origin at the bottom left of the main screen.
    static NSPoint mouseLocation();

    NSEventType type() const { return type_; }
    NSPoint locationInWindow() const { return location_; }
    unsigned long modifierFlags() const { return modifierFlags_; }
    double timestamp() const { return timestamp_; }
    NSWindow* window() const { return window_; }
    long clickCount() const { return clickCount_; }

    NSEvent(NSEventType type, NSPoint location, unsigned long modifierFlags, double timestamp,
            NSWindow* window, long clickCount);

private:
    NSEventType type_;
    NSPoint location_;
    unsigned long modifierFlags_;
    double timestamp_;
    NSWindow* window_;  // not owned; valid while the event is delivered
    long clickCount_;
};
