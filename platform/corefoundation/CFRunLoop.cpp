/*
 * Keeps the list of sources scheduled on the one main loop and runs their hooks, while
 * RunLoop::main() does the actual running. Adding a source takes a reference for the list;
 * removing or invalidating it gives that reference back. The valid and scheduled flags keep a
 * source from being added or invalidated twice.
 */
#include "platform/corefoundation/CFRunLoop.h"

#include "platform/corefoundation/CFRunLoopSource.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <vector>

struct CFRunLoop {
    std::vector<CFRunLoopSourceRef> sources;  // retained while scheduled
};

namespace {

CFRunLoop& mainLoop() {
    static CFRunLoop* loop = new CFRunLoop;  // lives for the process, with the sources it holds
    return *loop;
}

// Drops the loop's reference; false when the loop did not hold the source.
bool forget(CFRunLoop& loop, CFRunLoopSourceRef source) {
    auto it = std::find(loop.sources.begin(), loop.sources.end(), source);
    if (it == loop.sources.end()) return false;
    // Only the list entry goes here; the caller follows with CFRelease.
    loop.sources.erase(it);
    return true;
}

}  // namespace

CFRunLoopRef CFRunLoopGetCurrent() { return &mainLoop(); }

CFRunLoopRef CFRunLoopGetMain() { return &mainLoop(); }

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef) {
    if (!loop || !source || !source->valid || source->scheduled) return;
    CFRetain(source);
    loop->sources.push_back(source);
    source->scheduled = true;
    if (source->schedule) source->schedule();
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef) {
    if (!loop || !source || !forget(*loop, source)) return;
    source->scheduled = false;
    if (source->unschedule) source->unschedule();
    // Released last, because the unschedule hook lives inside the source.
    CFRelease(source);
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
    if (!source || !source->valid) return;
    CFRetain(source);  // the loop's reference may be the last one
    // Cleared before the hooks run: a file descriptor's source invalidates its descriptor, which
    // calls back into this function and must return at once.
    source->valid = false;
    if (source->scheduled) {
        source->scheduled = false;
        if (source->unschedule) source->unschedule();
        if (forget(mainLoop(), source)) CFRelease(source);
    }
    if (source->invalidated) source->invalidated();
    CFRelease(source);
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) { return source && source->valid; }

void CFRunLoopRun() { RunLoop::main().run(); }

void CFRunLoopStop(CFRunLoopRef) { RunLoop::main().stop(); }
