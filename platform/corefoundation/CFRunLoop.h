#pragma once
// The run loop as CoreFoundation names it: the main run loop of RunLoop.h, its sources and modes.
// Only the main thread runs a loop; CFRunLoopGetCurrent gives the main loop on every thread.
// Modes are accepted and treated alike: every source is served whenever the loop runs.
// Main thread only, except CFRunLoopStop.
#include "platform/corefoundation/CFBase.h"

struct CFRunLoop;
struct CFRunLoopSource;
using CFRunLoopRef = CFRunLoop*;
using CFRunLoopSourceRef = CFRunLoopSource*;

inline constexpr CFStringRef kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";
inline constexpr CFStringRef kCFRunLoopCommonModes = "kCFRunLoopCommonModes";

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();

// The loop retains the source until it is removed or invalidated, so the caller may release its
// own reference at once.
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);

// Runs the main loop until CFRunLoopStop.
void CFRunLoopRun();
void CFRunLoopStop(CFRunLoopRef loop);  // any thread
