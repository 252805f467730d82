// Drawing the keyboard as the agent ships it: the whole panel at 2x, one key after its title
// changed, and the redraws the panel asks for once it is drawn.
#include "bench/agent/ShownKeyboard.h"

#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "shared/settings/Quorprefs.h"

#include <benchmark/benchmark.h>

namespace {

// Every key of the standard layout, the background and its outline into the panel's 2x backing
// image; the title of each key is set anew (white) on every draw, as the agent draws it.
void BM_RedrawStandardLayout2x(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    auto context = ImageGraphicsContext::create(keyboard.content().bounds().size, 2);
    keyboard.redraw(*context);
    for (auto _ : state) {
        keyboard.redraw(*context);
        benchmark::DoNotOptimize(context->pixel(0, 0));
    }
    state.counters["keys"] = double(keyboard.controller->standardKeyContainerView()->subviews().size());
}
BENCHMARK(BM_RedrawStandardLayout2x)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same into a fresh image each time, as a screenshot makes.
void BM_ScreenshotStandardLayout2x(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    for (auto _ : state) {
        auto context = ImageGraphicsContext::create(keyboard.content().bounds().size, 2);
        keyboard.redraw(*context);
        benchmark::DoNotOptimize(context->pixel(0, 0));
    }
}
BENCHMARK(BM_ScreenshotStandardLayout2x)->Unit(benchmark::kMillisecond);

// Shift latched and let go in turn, as every key hears of it, and the panel drawn twice after
// each: the keys whose title changes are drawn anew (the first draw makes their titles white,
// which marks them once more), the others look as before.
void BM_RedrawStandardLayoutAfterShiftChange2x(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    auto context = ImageGraphicsContext::create(keyboard.content().bounds().size, 2);
    keyboard.redraw(*context);
    const std::string name(quorprefs::kModifierKeyPressedNotification);
    Value::Dictionary userInfo{{std::string(quorprefs::kModifierStateKey), Value(int64_t(0))}};
    bool shifted = false;
    for (auto _ : state) {
        userInfo.begin()->second = Value(int64_t((shifted = !shifted) ? 0x20000 : 0));
        NSNotification notification(&name, keyboard.controller.get(), &userInfo);
        NSNotificationCenter::defaultCenter()->postNotification(notification);
        keyboard.redraw(*context);
        keyboard.redraw(*context);
        benchmark::DoNotOptimize(context->pixel(0, 0));
    }
    userInfo.begin()->second = Value(int64_t(0));
    NSNotification notification(&name, keyboard.controller.get(), &userInfo);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}
BENCHMARK(BM_RedrawStandardLayoutAfterShiftChange2x)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One key (A, tag 43) drawn again in place after its title changed, as a modifier notification
// does to every key: bezel, title (set white again), at 2x.
void BM_RedrawOneKeyAfterTitleChange2x(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    QV_KeyboardButton* key = keyboard.key(43);
    if (!key) return state.SkipWithError("no key with tag 43");
    auto context = ImageGraphicsContext::create(keyboard.content().bounds().size, 2);
    NSPoint origin = key->convertPointToView({0, 0}, nullptr);
    bool upper = false;
    for (auto _ : state) {
        key->setTitle((upper = !upper) ? "A" : "a");
        context->save();
        context->translateBy(origin.x, origin.y);
        key->displayRectIgnoringOpacity(key->bounds(), context.get());
        context->restore();
        benchmark::DoNotOptimize(context->pixel(0, 0));
    }
}
BENCHMARK(BM_RedrawOneKeyAfterTitleChange2x)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Redraw requests and run-loop wakeups of the shown panel once it has been drawn: a redraw of the
// unchanged panel, then a minute of idle virtual time. The goal is zero for both.
void BM_IdleRedrawRequestsOfTheShownPanel(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    // Virtual from now on, so a minute passes at once; the timers already set keep their times.
    if (!Clock::shared().isVirtual()) Clock::shared().useVirtualTime(Clock::shared().now());
    auto context = ImageGraphicsContext::create(keyboard.content().bounds().size, 1);
    long afterRedraw = 0, wakeups = 0;
    for (auto _ : state) {
        keyboard.key(43)->setTitle("b");
        keyboard.redraw(*context);  // the new title, and the white copy the key keeps of it
        keyboard.redraw(*context);
        long before = keyboard.server->redrawRequests;
        keyboard.redraw(*context);
        afterRedraw += keyboard.server->redrawRequests - before;
        before = keyboard.server->redrawRequests;
        // Each pass that serves a perform or a descriptor, and each timer that comes due, wakes
        // the agent.
        const double end = Clock::shared().now() + 60;
        for (int pass = 0; pass < 1000; ++pass) {
            if (RunLoop::main().runOnce(0)) ++wakeups;
            double next = RunLoop::main().nextTimerFireTime();
            if (next > end) break;
            RunLoop::main().advanceVirtualTimeTo(next);
            ++wakeups;
        }
        RunLoop::main().advanceVirtualTimeTo(end);
        afterRedraw += keyboard.server->redrawRequests - before;
    }
    state.counters["redraw_requests_when_idle"] = benchmark::Counter(double(afterRedraw), benchmark::Counter::kAvgIterations);
    state.counters["idle_wakeups_per_minute"] = benchmark::Counter(double(wakeups), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleRedrawRequestsOfTheShownPanel)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
