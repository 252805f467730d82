/*
 * Runs timers, descriptor callbacks and posted functions in passes on the main thread. Other
 * threads only change the tables under mutex_ and write to an eventfd, which ends a wait in poll.
 * Each pass serves performs and timers, lets the observers work, waits in serveDescriptors, then
 * serves performs and timers again. The mutex is not recursive, so it is released before each
 * callback, which may then call back into the loop.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

struct RunLoop::Timer {
    double fireAt;
    double interval;
    std::function<void()> callback;
};

// Shared between the table and the snapshot that serveDescriptors polls, so a watch removed by a
// callback stays alive until that pass is done with it.
struct RunLoop::Watch {
    int fd;
    bool enabled = true;
    bool removed = false;
    std::function<void()> callback;
};

namespace {

// A count and not a flag, because a callback may call runUntil and so nest one pass in another.
thread_local int passDepth = 0;  // runOnce calls in progress on this thread

}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop;  // never destroyed: other threads may post to it at exit
    return *loop;
}

bool RunLoop::isMainThread() {
    // On Linux the first thread's id equals the process id.
    return pid_t(syscall(SYS_gettid)) == getpid();
}

RunLoop::RunLoop() {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

RunLoop::TimerId RunLoop::addTimer(double fireAt, double interval, std::function<void()> callback) {
    if (!std::isfinite(interval) || interval < 0) interval = 0;
    std::lock_guard lock(mutex_);
    TimerId id = nextId_++;
    // The id is in no table, so hasTimer answers false and cancelTimer does nothing.
    if (!std::isfinite(fireAt)) return id;  // a timer that never fires
    timers_[id] = std::make_shared<Timer>(Timer{fireAt, interval, std::move(callback)});
    timerQueue_.emplace(fireAt, id);
    // A loop already waiting in poll worked out its timeout without this timer and must do so
    // again.
    if (!isMainThread()) wake();
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Several timers may share one fire time, so the entry is picked by id. This lookup needs the
    // queue's key to equal the timer's fireAt at all times.
    auto range = timerQueue_.equal_range(it->second->fireAt);
    for (auto q = range.first; q != range.second; ++q) {
        if (q->second == id) {
            timerQueue_.erase(q);
            break;
        }
    }
    timers_.erase(it);
}

bool RunLoop::hasTimer(TimerId id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

double RunLoop::timerFireTime(TimerId id) const {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    return it == timers_.end() ? std::numeric_limits<double>::infinity() : it->second->fireAt;
}

double RunLoop::nextTimerFireTime() const {
    std::lock_guard lock(mutex_);
    return timerQueue_.empty() ? std::numeric_limits<double>::infinity() : timerQueue_.begin()->first;
}

RunLoop::WatchId RunLoop::watchReadable(int fd, std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    WatchId id = nextId_++;
    auto watch = std::make_shared<Watch>();
    watch->fd = fd;
    watch->callback = std::move(callback);
    watches_[id] = watch;
    if (!isMainThread()) wake();
    return id;
}

void RunLoop::setWatchEnabled(WatchId id, bool enabled) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(id);
    if (it != watches_.end()) it->second->enabled = enabled;
    if (!isMainThread()) wake();
}

void RunLoop::removeWatch(WatchId id) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    // Removal from the table does not reach a snapshot already taken; the flag does.
    it->second->removed = true;
    watches_.erase(it);
}

void RunLoop::perform(std::function<void()> function) {
    {
        std::lock_guard lock(mutex_);
        performs_.push_back(std::move(function));
    }
    wake();
}

void RunLoop::addBeforeWaiting(std::function<bool()> observer) { beforeWaiting_.push_back(std::move(observer)); }

// Wakes add up in the eventfd's counter, and a single read clears them all, so many posts cost one
// early return from poll.
void RunLoop::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

bool RunLoop::servePerforms() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Takes the whole batch at once: a function posted by one of these goes into the next
        // batch, so a function that keeps reposting itself cannot hold the pass here.
        batch.swap(performs_);
    }
    for (auto& f : batch) f();
    return !batch.empty();
}

bool RunLoop::fireDueTimers(double now) {
    // Only timers due when the pass began; a timer added by a callback waits for the next pass.
    std::vector<TimerId> due;
    {
        std::lock_guard lock(mutex_);
        for (auto it = timerQueue_.begin(); it != timerQueue_.end() && it->first <= now; ++it)
            due.push_back(it->second);
    }
    bool fired = false;
    for (TimerId id : due) {
        std::shared_ptr<Timer> timer;
        {
            std::lock_guard lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) continue;  // cancelled by an earlier callback
            timer = it->second;
            auto range = timerQueue_.equal_range(timer->fireAt);
            for (auto q = range.first; q != range.second; ++q) {
                if (q->second == id) {
                    timerQueue_.erase(q);
                    break;
                }
            }
            if (timer->interval > 0) {
                // Keep the interval; skip the ticks that were missed.
                double next = timer->fireAt + timer->interval;
                // Moves to the first tick after now. With fireAt 10, interval 1 and now 12.5, next
                // is 11, then 11 + 2 = 13. At now 13 exactly, the small addend makes the ceiling 3
                // and next 14, not 13 again.
                if (next <= now) next += std::ceil((now - next) / timer->interval + 1e-9) * timer->interval;
                // Rounding can still leave next at or before now when the interval is tiny beside
                // the clock's value.
                if (next <= now) next = now + timer->interval;
                timer->fireAt = next;
                // Queued again before the callback runs, so the callback sees the timer as pending
                // and can cancel it.
                timerQueue_.emplace(next, id);
            } else {
                timers_.erase(it);
            }
        }
        fired = true;
        auto callback = timer->callback;  // a copy: the callback may cancel its own timer
        callback();
    }
    return fired;
}

bool RunLoop::serveDescriptors(double realTimeoutSeconds) {
    std::vector<std::pair<WatchId, std::shared_ptr<Watch>>> active;
    {
        std::lock_guard lock(mutex_);
        // Callbacks run unlocked and may change watches_, so the pass works on its own list.
        for (auto& [id, w] : watches_)
            if (w->enabled) active.emplace_back(id, w);
    }
    std::vector<pollfd> fds;
    // The wake descriptor takes index 0, which shifts each watch by one: fds[i] belongs to
    // active[i - 1].
    fds.push_back({wakeFd_, POLLIN, 0});
    for (auto& [id, w] : active) fds.push_back({w->fd, POLLIN, 0});

    // In milliseconds, -1 for no limit. Rounding up matters: 0.0004 s becomes 1, where 0 would
    // make the loop spin until the time came.
    int timeoutMs;
    if (!std::isfinite(realTimeoutSeconds) || realTimeoutSeconds > 24 * 3600)
        timeoutMs = -1;
    else
        timeoutMs = int(std::ceil(std::max(0.0, realTimeoutSeconds) * 1000));
    // A wait that ends at a timer's time is kept by a timer descriptor: poll's own timeout may end
    // up to a thousandth of its length late (a whole millisecond after a one-second wait).
    bool timed = timeoutMs > 0 && timerFd_ >= 0;
    if (timed) {
        double seconds = realTimeoutSeconds;
        itimerspec due{};
        due.it_value.tv_sec = time_t(seconds);
        // An all-zero time would disarm the descriptor, so at least one nanosecond is set: 1.25 s
        // gives 1 and 250000000, 2 s gives 2 and 1.
        due.it_value.tv_nsec = std::max(1L, long((seconds - double(due.it_value.tv_sec)) * 1e9));
        if (timerfd_settime(timerFd_, 0, &due, nullptr) == 0) {
            fds.push_back({timerFd_, POLLIN, 0});
            timeoutMs = -1;
        } else {
            timed = false;
        }
    }
    int n = poll(fds.data(), fds.size(), timeoutMs);
    if (timed) {
        // Disarmed whatever woke the loop (which also clears its count): a time no longer waited
        // for wakes nobody later.
        itimerspec never{};
        timerfd_settime(timerFd_, 0, &never, nullptr);
        // The timer's entry was added last and has no watch; it must be gone before the loop below
        // indexes active.
        fds.pop_back();
    }
    if (n <= 0) return false;
    bool ran = false;
    if (fds[0].revents & POLLIN) {
        // Left unread, the count would keep the descriptor readable and end every later wait at
        // once.
        uint64_t count;
        [[maybe_unused]] auto r = read(wakeFd_, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        auto& watch = active[i - 1].second;
        if (fds[i].revents & POLLNVAL) {
            // Closed under its watch: poll would report it at once on every pass and the loop
            // would spin, so the watch stops until it is enabled again.
            std::lock_guard lock(mutex_);
            watch->enabled = false;
            continue;
        }
        // Hang-up and error call back too, so the callback can find out about the end by reading.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        bool call;
        {
            std::lock_guard lock(mutex_);
            // Checked again because an earlier callback in this pass may have disabled or removed
            // the watch.
            call = watch->enabled && !watch->removed;
        }
        if (!call) continue;
        auto callback = watch->callback;
        callback();
        ran = true;
    }
    return ran;
}

bool RunLoop::isServingPass() { return passDepth > 0; }

bool RunLoop::runOnce(double realTimeoutSeconds) {
    Clock& clock = Clock::shared();
    struct Serving {
        Serving() { ++passDepth; }
        ~Serving() { --passDepth; }
    } serving;
    bool ran = servePerforms();
    ran |= fireDueTimers(clock.now());
    // Once something has run, the pass only polls, so the caller hears of it without delay.
    double wait = ran ? 0.0 : realTimeoutSeconds;
    // Virtual time does not move while the loop waits, so a timer's time sets no limit then.
    if (!clock.isVirtual()) {
        double next = nextTimerFireTime();
        if (std::isfinite(next)) wait = std::min(wait, std::max(0.0, next - clock.now()));
    }
    for (const auto& observer : beforeWaiting_)
        if (observer()) {
            ran = true;
            wait = 0;
        }
    {
        std::lock_guard lock(mutex_);
        if (!performs_.empty()) wait = 0;
    }
    ran |= serveDescriptors(wait);
    // Serves what was posted or came due during the wait without needing another pass.
    ran |= servePerforms();
    ran |= fireDueTimers(clock.now());
    return ran;
}

void RunLoop::run() {
    // Clears an earlier request, so a stop() made before run() has no effect on it.
    stopRequested_.store(false);
    while (!stopRequested_.load()) runOnce(std::numeric_limits<double>::infinity());
    stopRequested_.store(false);
}

void RunLoop::stop() {
    stopRequested_.store(true);
    wake();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    // Measured in real time, so the guard also expires while the clock is virtual.
    const double deadline = Clock::monotonicSeconds() + realTimeoutSeconds;
    while (!done()) {
        double left = deadline - Clock::monotonicSeconds();
        if (left <= 0) return done();
        // Passes last at most 50 ms, because done() may come true without anything waking the
        // loop.
        runOnce(std::min(left, 0.05));
    }
    return true;
}

void RunLoop::advanceVirtualTimeTo(double target) {
    Clock& clock = Clock::shared();
    for (;;) {
        servePerforms();
        double next = nextTimerFireTime();
        // Infinity, meaning no timer, ends the loop, and so does a target that is not a number.
        if (!(next <= target)) break;
        // Each timer sees its own time: with target 10, a timer at 4 repeating every 3 fires at 4,
        // 7 and 10.
        clock.setVirtualNow(next);
        fireDueTimers(clock.now());
    }
    clock.setVirtualNow(target);
    servePerforms();
    fireDueTimers(clock.now());
    serveDescriptors(0);
    servePerforms();
}
