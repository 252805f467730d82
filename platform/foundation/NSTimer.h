#pragma once
// Timers on the main run loop, measured on the platform clock.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

class NSTimer : public NSObject {
public:
    // Non-finite or negative intervals are taken as 0; a repeating timer never repeats faster than
    // kMinimumRepeatInterval, so it cannot flood the run loop.
    static constexpr double kMinimumRepeatInterval = 0.0001;

    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                                   std::function<void(NSTimer*)> block);
    // The target is retained until the timer is invalidated (one-shot timers: until they fire).
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval,
                                                                   std::shared_ptr<NSObject> target,
                                                                   std::string selector, bool repeats);

    void invalidate();
    bool isValid() const;
    double timeInterval() const { return interval_; }
    // Clock time of the next firing; infinity once the timer is invalid.
    double fireDate() const;

    ~NSTimer() override;

private:
    void schedule(double interval, bool repeats, std::function<void(NSTimer*)> block);
    double interval_ = 0;
    bool repeats_ = false;
    RunLoop::TimerId id_ = 0;
    std::function<void(NSTimer*)> block_;
};
