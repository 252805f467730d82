#include "tests/support/RealTime.h"

#include "platform/foundation/RunLoop.h"

#include <time.h>

void pauseRealTime(double seconds) {
    timespec t{long(seconds), long((seconds - long(seconds)) * 1e9)};
    nanosleep(&t, nullptr);
}

bool eventually(const std::function<bool()>& condition, double seconds) {
    return RunLoop::main().runUntil([&] {
        if (condition()) return true;
        pauseRealTime(0.05);
        return false;
    }, seconds);
}
