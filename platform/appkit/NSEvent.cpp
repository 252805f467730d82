/*
 * Packs a pointer event's type, place, time, modifiers and click count into a shared object with
 * no setters, and reads the live pointer position separately.
 */
#include "platform/appkit/NSEvent.h"

#include "platform/appkit/WindowServer.h"

NSEvent::NSEvent(NSEventType type, NSPoint location, unsigned long modifierFlags, double timestamp,
                 NSWindow* window, long clickCount)
    : type_(type),
      location_(location),
      modifierFlags_(modifierFlags),
      timestamp_(timestamp),
      window_(window),
      clickCount_(clickCount) {}

std::shared_ptr<NSEvent> NSEvent::mouseEventWithType(NSEventType type, NSPoint location, unsigned long modifierFlags,
                                                     double timestamp, NSWindow* window, long clickCount) {
    return std::make_shared<NSEvent>(type, location, modifierFlags, timestamp, window, clickCount);
}

// This is the position now, in screen coordinates, and can differ from the one stored in an event.
NSPoint NSEvent::mouseLocation() { return WindowServer::shared().mouseLocation(); }
