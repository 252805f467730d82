/*
 * Tests timers, the main queue and the run loop against a virtual clock that moves when a test
 * advances it, which makes the due times exact and needs no sleeping. Advancing runs what falls
 * due on the way, and a callback sees the time it was due. Work on the global queue uses real
 * threads, so those tests poll with runUntil and a limit of 5. The clock is shared and never reset
 * here, so times are measured from a start value read in the test.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

TEST(Timers, FireInOrderAtTheirVirtualTimes) {
    Clock& clock = Clock::shared();
    double start = clock.now();
    std::vector<std::pair<int, double>> fired;
    // Makes a callback that logs its number and the time since start. The number is copied because
    // the parameter is gone by the time the timer fires.
    auto record = [&](int n) { return [&, n](NSTimer*) { fired.push_back({n, clock.now() - start}); }; };
    // Scheduled before the earlier timer, so firing in order of scheduling would show up as 2, 1.
    auto late = NSTimer::scheduledTimerWithTimeInterval(0.5, false, record(2));
    auto early = NSTimer::scheduledTimerWithTimeInterval(0.25, false, record(1));
    auto never = NSTimer::scheduledTimerWithTimeInterval(2.0, false, record(3));

    clock.advance(0.24);
    EXPECT_TRUE(fired.empty());
    // Brings the total to 0.60 and passes both due times in one step. Each callback must still see
    // its own time, 0.25 and 0.5, and not 0.60.
    clock.advance(0.36);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_DOUBLE_EQ(fired[0].second, 0.25);
    EXPECT_EQ(fired[1].first, 2);
    EXPECT_DOUBLE_EQ(fired[1].second, 0.5);
    // Cancelled at 0.60, before it is due at 2.0; the next advance goes well past that, and the
    // count must stay at 2.
    never->invalidate();
    clock.advance(5);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(Timers, RepeatingTimerKeepsItsInterval) {
    Clock& clock = Clock::shared();
    double start = clock.now();
    std::vector<double> ticks;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer* t) {
        ticks.push_back(clock.now() - start);
        // The timer cancels itself from inside its own callback. The advance of 1.0 has room for
        // more ticks, so stopping at five is due to this line.
        if (ticks.size() == 5) t->invalidate();
    });
    EXPECT_DOUBLE_EQ(timer->fireDate(), start + 0.1);
    clock.advance(1.0);
    // After invalidation there is no next firing, which shows as a fire date that is not finite.
    EXPECT_FALSE(std::isfinite(timer->fireDate()));
    ASSERT_EQ(ticks.size(), 5u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.1 * double(i + 1), 1e-6);
}

TEST(Timers, NonFiniteIntervalsNeverReachACast) {
    int fired = 0;
    auto a = NSTimer::scheduledTimerWithTimeInterval(std::numeric_limits<double>::quiet_NaN(), false,
                                                     [&](NSTimer*) { ++fired; });
    auto b = NSTimer::scheduledTimerWithTimeInterval(-1, false, [&](NSTimer*) { ++fired; });
    // INT64_MAX nanoseconds is about 292 years ahead, a delay large enough to overflow careless
    // arithmetic and appear to be in the past.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, INT64_MAX), dispatch_get_main_queue(), [&] { ++fired; });
    // Moves no time, but still runs what is already due.
    Clock::shared().advance(0);
    EXPECT_EQ(fired, 2);  // NaN and negative fire at once; the far future does not
}

TEST(Timers, ATimerCancelledByAnEarlierOneInTheSamePassDoesNotFire) {
    std::vector<int> fired;
    // Declared first so that the earlier timer's block can refer to it; it is set before the clock
    // moves.
    std::shared_ptr<NSTimer> second;
    auto first = NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer*) {
        fired.push_back(1);
        second->invalidate();
    });
    // Due at the same moment as the first, so both are ready in one pass. Having been picked as
    // due is not enough: the timer must still be valid when its turn comes.
    second = NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer*) { fired.push_back(2); });
    Clock::shared().advance(1);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST(Clock, VirtualTimeStartsAtARealisticDate) {
    // A "last time" of 0 must read as long ago.
    EXPECT_GT(NSDate::date().timeIntervalSince1970(), 1.7e9);
    // At least, not equal: other tests in the same process may already have advanced the shared
    // clock.
    EXPECT_GE(Clock::shared().now(), Clock::kVirtualStart);
}

TEST(RunLoop, PerformFromAnotherThreadRunsOnTheMainLoop) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    std::thread([&] {
        RunLoop::main().perform([&] {
            // Set before done, so once the waiting loop sees done, this result is final.
            ranOnMain = RunLoop::isMainThread();
            done = true;
        });
    }).join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
    EXPECT_TRUE(ranOnMain);
}

TEST(Dispatch, AfterOnTheMainQueueWaitsForTheClock) {
    bool ran = false;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(0.35 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [&] { ran = true; });
    // The job is due at 0.35: 0.34 stops short of it, and the further 0.01 reaches it.
    Clock::shared().advance(0.34);
    EXPECT_FALSE(ran);
    Clock::shared().advance(0.01);
    EXPECT_TRUE(ran);
}

namespace {

// Linux lists one directory entry per thread of the process here.
size_t threadsOfThisProcess() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace

// Blocking jobs get threads of their own; once they are done, one thread stays to wait for the
// next job (with no time limit, so an idle process never wakes) and the others leave.
TEST(Dispatch, BlockingJobsOnTheGlobalQueueDoNotStarveOthers) {
    // Counted once the queue has its waiting thread (and a thread sanitizer, which starts a thread
    // of its own at the process's first, has that one too).
    std::atomic<bool> first{false};
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] { first = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first.load(); }, 5));
    ASSERT_TRUE(platform::waitForGlobalQueueIdle());
    // Leaves out the one idle thread the queue keeps, so the test can expect threadsBefore + 1 at
    // the end.
    size_t threadsBefore = threadsOfThisProcess() - 1;
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    // Four jobs hold their threads until release is set. They use this function's locals by
    // reference, so the test waits for the queue to be idle before it returns.
    for (int i = 0; i < 4; ++i)
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
        });
    std::atomic<bool> quick{false};
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] { quick = true; });
    // The fifth job must finish while the other four are still blocked, since release is set only
    // afterwards.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return quick.load(); }, 5));
    release = true;
    EXPECT_TRUE(platform::waitForGlobalQueueIdle());
    EXPECT_EQ(finished, 4);
    // Polled and not checked once, because a thread may take a moment to leave after its last job
    // is done.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return threadsOfThisProcess() == threadsBefore + 1; }, 5))
        << threadsOfThisProcess() - threadsBefore << " threads stayed";
}
