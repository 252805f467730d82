#include "platform/foundation/NSTimer.h"

#include "platform/foundation/Clock.h"

#include <cmath>

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                                 std::function<void(NSTimer*)> block) {
    auto timer = std::make_shared<NSTimer>();
    timer->schedule(interval, repeats, std::move(block));
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, std::shared_ptr<NSObject> target,
                                                                 std::string selector, bool repeats) {
    auto timer = std::make_shared<NSTimer>();
    timer->schedule(interval, repeats, [target, selector](NSTimer* t) { target->performSelector(selector, t); });
    return timer;
}

void NSTimer::schedule(double interval, bool repeats, std::function<void(NSTimer*)> block) {
    if (!std::isfinite(interval) || interval < 0) interval = 0;
    if (repeats && interval < kMinimumRepeatInterval) interval = kMinimumRepeatInterval;
    interval_ = interval;
    repeats_ = repeats;
    block_ = std::move(block);
    // The run loop holds the timer until it is invalidated or, for a one-shot timer, has fired.
    auto self = std::static_pointer_cast<NSTimer>(shared_from_this());
    id_ = RunLoop::main().addTimer(Clock::shared().now() + interval, repeats ? interval : 0, [self] {
        auto block = self->block_;
        if (!self->repeats_) self->id_ = 0;
        if (block) block(self.get());
        if (!self->repeats_) self->block_ = nullptr;  // lets go of what the block holds
    });
}

void NSTimer::invalidate() {
    if (id_) RunLoop::main().cancelTimer(id_);
    id_ = 0;
    block_ = nullptr;
}

bool NSTimer::isValid() const { return id_ != 0 && RunLoop::main().hasTimer(id_); }

double NSTimer::fireDate() const { return RunLoop::main().timerFireTime(id_); }

NSTimer::~NSTimer() = default;
