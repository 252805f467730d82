#include "platform/foundation/Dispatch.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(dispatch_block_t block) = 0;
    virtual void after(double fireAt, dispatch_block_t block) = 0;
};

namespace {

class MainQueue final : public DispatchQueue {
public:
    void async(dispatch_block_t block) override { RunLoop::main().perform(std::move(block)); }
    void after(double fireAt, dispatch_block_t block) override {
        RunLoop::main().addTimer(fireAt, 0, std::move(block));
    }
};

// A pool that starts a thread whenever no idle thread can take a new job, so jobs that block
// (waiting for a child process) never hold up the others. A thread that finds no job leaves at
// once while another is already waiting; the last one waits for the next job with no time limit,
// so an idle process has no thread that wakes up.
class GlobalQueue final : public DispatchQueue {
public:
    void async(dispatch_block_t block) override {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(block));
        ++pending_;
        if (idle_ >= jobs_.size()) {
            wakeup_.notify_one();
            return;
        }
        lock.unlock();
        platform::startThread([this] { work(); });
    }

    void after(double fireAt, dispatch_block_t block) override {
        RunLoop::main().addTimer(fireAt, 0, [this, block = std::move(block)]() mutable { async(std::move(block)); });
    }

    bool idle() {
        std::lock_guard lock(mutex_);
        return pending_ == 0;
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty() && idle_ > 0) return;
            ++idle_;
            wakeup_.wait(lock, [this] { return !jobs_.empty(); });
            --idle_;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            --pending_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<dispatch_block_t> jobs_;
    size_t idle_ = 0;
    size_t pending_ = 0;  // queued or running
};

MainQueue& mainQueue() {
    static MainQueue* queue = new MainQueue;
    return *queue;
}

GlobalQueue& globalQueue() {
    static GlobalQueue* queue = new GlobalQueue;  // never destroyed: its threads outlive main()
    return *queue;
}

double toClockSeconds(dispatch_time_t when) {
    if (when == DISPATCH_TIME_NOW) return Clock::shared().now();
    if (when == DISPATCH_TIME_FOREVER) return INFINITY;
    return double(when) / double(NSEC_PER_SEC);
}

}  // namespace

dispatch_queue_t dispatch_get_main_queue() { return &mainQueue(); }

dispatch_queue_t dispatch_get_global_queue(long, unsigned long) { return &globalQueue(); }

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) {
    if (queue && block) queue->async(std::move(block));
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
    if (!queue || !block) return;
    double fireAt = toClockSeconds(when);
    if (!std::isfinite(fireAt)) return;
    queue->after(fireAt, std::move(block));
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t deltaNanoseconds) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    double base = when == DISPATCH_TIME_NOW ? Clock::shared().now() * double(NSEC_PER_SEC) : double(when);
    double t = base + double(deltaNanoseconds);
    if (t <= 1) return 1;  // 0 would read as "now"
    if (t >= 1.8e19) return DISPATCH_TIME_FOREVER - 1;
    return dispatch_time_t(t);
}

namespace platform {

void startThread(std::function<void()> body) {
    // The new thread inherits the mask in force when it is created: SIGTERM stays blocked in every
    // platform thread, so a SIGTERM watched through a signal descriptor is never taken by one.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::thread(std::move(body)).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool waitForGlobalQueueIdle(double realTimeoutSeconds) {
    return RunLoop::main().runUntil([] { return globalQueue().idle(); }, realTimeoutSeconds);
}

}  // namespace platform
