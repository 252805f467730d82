/*
 * Times two foundation round trips: a zero-interval timer driven by the main run loop until its
 * block runs, and a property list serialised and parsed again.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

// One zero-delay timer scheduled and fired through the main run loop.
static void BM_TimerFiresThroughRunLoop(benchmark::State& state) {
    for (auto _ : state) {
        bool fired = false;
        // The block writes to this iteration's stack variable, so the iteration must not end
        // before the block has run.
        auto timer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer*) { fired = true; });
        while (!fired) RunLoop::main().runOnce(1.0);
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(BM_TimerFiresThroughRunLoop);

// A settings-sized dictionary written as XML and read back.
static void BM_PlistRoundTrip(benchmark::State& state) {
    Value::Dictionary dict{{"KeyRepeat", 10.0f}, {"KeyRepeatDelay", 2.0f}, {"KeyboardTransparancy", 0.25f},
                           {"MinBrightnessOverride", 1}, {"KeyboardHiddenAtStart", 0}, {"Name", "Quorva"}};
    // Built once outside the loop, so that only serialising and parsing are timed.
    Value value(dict);
    for (auto _ : state) {
        auto parsed = PropertyList::parse(PropertyList::serialize(value).value());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_PlistRoundTrip);
