#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

Clock& Clock::shared() {
    static Clock* clock = new Clock;  // never destroyed: threads may read it while the process exits
    return *clock;
}

Clock::Clock() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    wallAtStart_ = double(wall.tv_sec) + double(wall.tv_nsec) / 1e9 - kReferenceDateUnixSeconds;
    monotonicAtStartNs_ = monotonicNs();
}

double Clock::now() const {
    if (virtual_.load()) return virtualNow_.load();
    return wallAtStart_ + double(monotonicNs() - monotonicAtStartNs_) / 1e9;
}

double Clock::monotonicSeconds() { return double(monotonicNs()) / 1e9; }

int64_t Clock::unixSeconds() const {
    return int64_t(std::floor(now() + kReferenceDateUnixSeconds));
}

void Clock::useVirtualTime(double start) {
    virtualNow_.store(std::isfinite(start) ? start : kVirtualStart);
    virtual_.store(true);
}

void Clock::setVirtualNow(double t) {
    if (std::isfinite(t) && t > virtualNow_.load()) virtualNow_.store(t);
}

void Clock::advance(double seconds) {
    if (!virtual_.load() || !std::isfinite(seconds) || seconds < 0) return;
    if (!RunLoop::isMainThread()) {
        std::fprintf(stderr, "Clock::advance called off the main thread; ignored\n");
        return;
    }
    RunLoop::main().advanceVirtualTimeTo(virtualNow_.load() + seconds);
}

void Clock::sleep(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    if (virtual_.load() && RunLoop::isMainThread()) {
        setVirtualNow(virtualNow_.load() + seconds);
        return;
    }
    if (seconds > 1e9) seconds = 1e9;
    timespec request{time_t(seconds), long((seconds - std::floor(seconds)) * 1e9)};
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}
