#pragma once
// Dispatch queues: the main queue (the main run loop) and the global queue, a pool of threads that
// grows while its jobs block, so a job that waits on a child process never holds up the others.
// Every thread the platform starts blocks SIGTERM from its birth.
#include <cstdint>
#include <functional>

class DispatchQueue;
using dispatch_queue_t = DispatchQueue*;
using dispatch_block_t = std::function<void()>;
using dispatch_time_t = uint64_t;  // nanoseconds on the platform clock

constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
constexpr int64_t NSEC_PER_SEC = 1000000000;
constexpr int64_t NSEC_PER_MSEC = 1000000;
constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = INT16_MIN;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// `when` is a time from dispatch_time(); DISPATCH_TIME_NOW runs at the next turn.
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
// A point `deltaNanoseconds` after `when` (DISPATCH_TIME_NOW: the clock's present). Saturates.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t deltaNanoseconds);

namespace platform {
// Starts a platform thread (SIGTERM blocked from birth, never joined, never destroyed at exit).
void startThread(std::function<void()> body);
// Tests: waits (in real time, serving the main run loop) until the global queue has no job.
bool waitForGlobalQueueIdle(double realTimeoutSeconds = 10.0);
}  // namespace platform
