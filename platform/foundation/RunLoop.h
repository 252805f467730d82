#pragma once
// The main run loop: timers, file-descriptor watches and performs posted from any thread.
// Everything that the system does on the main thread arrives through it. Thread-safe entry points
// are marked; the rest is main-thread only.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class RunLoop {
public:
    using TimerId = uint64_t;
    using WatchId = uint64_t;

    static RunLoop& main();
    static bool isMainThread();  // thread-safe

    // Timers fire on the main thread at clock time `fireAt` (Clock::now() seconds); `interval` > 0
    // repeats at fireAt + k * interval, skipping ticks that were missed. Non-finite times never fire.
    // Thread-safe.
    TimerId addTimer(double fireAt, double interval, std::function<void()> callback);
    void cancelTimer(TimerId id);  // thread-safe; a timer cancelled during a pass is not fired
    bool hasTimer(TimerId id) const;
    // The timer's next fire time, or infinity when it is not pending. Thread-safe.
    double timerFireTime(TimerId id) const;
    // Earliest pending fire time, or nullopt-like infinity when there is none.
    double nextTimerFireTime() const;

    // Calls back on the main thread whenever the descriptor is readable (level-triggered) while the
    // watch is enabled. A disabled watch keeps its place and calls nothing.
    WatchId watchReadable(int fd, std::function<void()> callback);
    void setWatchEnabled(WatchId id, bool enabled);
    void removeWatch(WatchId id);

    // Runs the function on the main thread, in posting order. Thread-safe.
    void perform(std::function<void()> function);

    // True while the calling thread is serving a pass (inside runOnce: the main thread). Work that
    // can wait until the loop is about to wait (writing records out) is gathered until then.
    static bool isServingPass();
    // Called on the main thread at every pass before the loop waits for its descriptors, in the
    // order added (a connection flushes what it buffered and serves events it has read already);
    // answering true means it did work, and the pass then does not wait. For the process's life.
    void addBeforeWaiting(std::function<bool()> observer);

    // Runs until stop() (NSApplication's run).
    void run();
    void stop();  // thread-safe
    // One pass: waits up to `realTimeoutSeconds` for a descriptor or a perform (in real mode also for
    // the next timer), then serves what is due. Returns true when something ran.
    bool runOnce(double realTimeoutSeconds);
    // Runs passes until `done()` holds or the real-time guard expires; returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);

    // Virtual time: fires every timer due up to `target` at its own time, then sets the clock there.
    void advanceVirtualTimeTo(double target);

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    RunLoop();
    struct Timer;
    struct Watch;

    bool servePerforms();
    bool fireDueTimers(double now);
    bool serveDescriptors(double realTimeoutSeconds);
    void wake();

    mutable std::mutex mutex_;
    std::multimap<double, TimerId> timerQueue_;
    std::map<TimerId, std::shared_ptr<Timer>> timers_;
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    std::vector<std::function<void()>> performs_;
    std::vector<std::function<bool()>> beforeWaiting_;  // main thread only
    uint64_t nextId_ = 1;
    int wakeFd_ = -1;
    int timerFd_ = -1;  // keeps a wait's end to the timer's time
    std::atomic<bool> stopRequested_{false};
};
