#pragma once
// A run-loop source as the platform builds it (not for system code): what it does when a loop
// schedules it, unschedules it, or it is invalidated. CFFileDescriptor makes these.
#include "platform/corefoundation/CFRunLoop.h"

#include <functional>

struct CFRunLoopSource : CFObject {
    std::function<void()> schedule;    // added to a loop
    std::function<void()> unschedule;  // removed from its loop or invalidated
    std::function<void()> invalidated;
    bool scheduled = false;
    bool valid = true;
};
