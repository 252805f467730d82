#pragma once
// The one clock that all system time goes through: NSDate, timers, dispatch_after, the whole
// seconds of time(), start-up sleeps.
//
// Real mode (a running program): now() is the wall time at process start plus the time elapsed on
// the monotonic clock, so a wall-clock jump never stalls a timer or a "seconds since" rule.
// Virtual mode (tests): time stands still until advance() moves it; advance() fires the main run
// loop's timers at their own virtual times, in order. Waiting for real threads (a shell command
// ending) happens in real time and does not move the virtual clock.
#include <atomic>
#include <cstdint>

class Clock {
public:
    // 2026-01-01 00:00:00 UTC, in seconds since the 2001 reference date: a realistic start, so a
    // "last time" that starts at 0 reads as long ago.
    static constexpr double kVirtualStart = 788918400.0;
    static constexpr double kReferenceDateUnixSeconds = 978307200.0;  // 2001-01-01 in Unix time

    static Clock& shared();

    // Seconds since 2001-01-01 00:00:00 UTC (CFAbsoluteTime).
    double now() const;
    // Whole seconds since 1970, as time() counts them.
    int64_t unixSeconds() const;
    // Real seconds since an arbitrary start, never virtual and never jumping: for deadlines on what
    // runs in real time also under a virtual clock (other processes, peers, the real-time guard
    // of a test's wait).
    static double monotonicSeconds();

    bool isVirtual() const { return virtual_.load(); }
    // Switches this process to virtual time starting at `start`. Call before anything reads the clock.
    void useVirtualTime(double start = kVirtualStart);
    // Virtual mode only: moves time forward by `seconds` on the main thread, firing the main run
    // loop's timers and performs due on the way. Non-finite or negative amounts are ignored.
    void advance(double seconds);

    // Blocks the calling thread for `seconds`: a real sleep, or in virtual mode an advance of the
    // clock (when called on the main thread) without waiting.
    void sleep(double seconds);

    // Used by the run loop while it advances virtual time.
    void setVirtualNow(double t);

private:
    Clock();
    std::atomic<bool> virtual_{false};
    std::atomic<double> virtualNow_{kVirtualStart};
    double wallAtStart_ = 0;
    int64_t monotonicAtStartNs_ = 0;
};
