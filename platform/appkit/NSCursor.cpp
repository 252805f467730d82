/*
 * Hands out one shared arrow cursor and remembers the cursor set last, holding a strong reference
 * to it.
 */
#include "platform/appkit/NSCursor.h"

namespace {
std::shared_ptr<NSCursor>& current() {
    // Never freed, so it stays usable during static destruction at exit.
    static auto* cursor = new std::shared_ptr<NSCursor>;
    return *cursor;
}
}  // namespace

std::shared_ptr<NSCursor> NSCursor::arrowCursor() {
    static auto* arrow = new std::shared_ptr<NSCursor>(std::make_shared<NSCursor>("arrow"));
    return *arrow;
}

std::shared_ptr<NSCursor> NSCursor::currentCursor() { return current(); }

void NSCursor::set() { current() = sharedFrom(this); }
