// One tap on the shipped keyboard: A (tag 43) with shift latched, from the button's click through
// the key map and the HID poster to the virtual machine, then the release of shift, the buttons'
// latch states and "QVModifierKeyPressed" to every key, which shows its plain title again. In
// process, as the agent runs without a machine directory; and one post recorded into a machine's
// events file, as it runs with one.
#include "bench/agent/ShownKeyboard.h"

#include "agent/hid/MyHIDDevice.h"
#include "platform/backend/Backend.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/virtual/VirtualMachine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The per-post diagnostics of the HID poster go to standard error; keep them off the report.
class QuietStandardError {
public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStandardError() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

// The chosen backend's HID facility, noting when the first post after `armed` arrives.
class FirstPostClock final : public IOKitBackend {
public:
    explicit FirstPostClock(IOKitBackend& chosen) : chosen_(chosen) {}
    kern_return_t masterPortStatus() override { return chosen_.masterPortStatus(); }
    kern_return_t services(std::vector<IOServiceRecord>& out) override { return chosen_.services(out); }
    IOReturn open(const IOServiceRecord& service, uint32_t type) override { return chosen_.open(service, type); }
    IOReturn post(const PostedHIDEvent& event) override {
        if (!firstPost) firstPost = SteadyClock::now();
        ++posts;
        return chosen_.post(event);
    }
    IOReturn postText(const std::string& text) override { return chosen_.postText(text); }
    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override {
        return chosen_.requestProbe(service, options);
    }
    IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) override {
        return chosen_.displayParameter(service, name, value);
    }
    IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) override {
        return chosen_.setDisplayParameter(service, name, value);
    }
    void setServicesChangedHandler(ServicesChanged handler) override { chosen_.setServicesChangedHandler(handler); }

    std::optional<SteadyClock::time_point> firstPost;
    size_t posts = 0;

private:
    IOKitBackend& chosen_;
};

// The whole click as the iteration time; the first post's delay after the press as a counter.
void BM_TapWithShiftLatched(benchmark::State& state) {
    QuietStandardError quiet;
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    QV_KeyboardButton* shift = keyboard.key(55);
    QV_KeyboardButton* a = keyboard.key(43);
    if (!shift || !a) return state.SkipWithError("no shift or A key");
    VirtualMachine& vm = VirtualMachine::shared();
    FirstPostClock clock(BackendRegistry::current().iokit());
    IOKitBackend::install(&clock);
    double firstPostSeconds = 0;
    size_t taps = 0;
    for (auto _ : state) {
        shift->performClick(nullptr);
        clock.firstPost.reset();
        auto start = SteadyClock::now();
        a->performClick(nullptr);
        auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (clock.firstPost) firstPostSeconds += std::chrono::duration<double>(*clock.firstPost - start).count();
        if (++taps % 4096 == 0) {  // the in-process record grows with every post
            vm.hid().clearPosts();
            vm.events().clear();
        }
    }
    IOKitBackend::install(nullptr);
    // Shift on; A down and up; shift off.
    if (clock.posts != taps * 4) state.SkipWithError("unexpected HID posts");
    state.counters["first_post_us"] = benchmark::Counter(firstPostSeconds * 1e6 / double(taps));
}
BENCHMARK(BM_TapWithShiftLatched)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A post recorded by the virtual machine into its events file, as every post of an agent on a
// shared machine is: a tap's two posts (A down and up) in one pass of the main run loop, and the
// pass's end that writes them; the time per post.
void BM_OneRecordedPostIntoTheEventsFile(benchmark::State& state) {
    QuietStandardError quiet;
    VirtualMachine& vm = VirtualMachine::shared();
    std::string events = std::filesystem::temp_directory_path() / ("bench-events-" + std::to_string(getpid()));
    vm.events().setFile(events);
    auto device = std::make_shared<MyHIDDevice>();
    size_t taps = 0;
    for (auto _ : state) {
        double seconds = 0;
        RunLoop::main().addTimer(Clock::shared().now(), 0, [&] {
            auto start = SteadyClock::now();
            device->postKeyCodeEvent(0, 1, 0);
            device->postKeyCodeEvent(0, 0, 0);
            vm.events().flush();  // what the pass's end does
            seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        });
        RunLoop::main().runOnce(0);
        state.SetIterationTime(seconds / 2);
        if (++taps % 1024 == 0) {  // the file and the record would grow without end
            vm.hid().clearPosts();
            vm.events().clear();
            if (truncate(events.c_str(), 0) != 0) state.SkipWithError("cannot empty the events file");
        }
    }
    vm.events().setFile("");
    std::filesystem::remove(events);
}
BENCHMARK(BM_OneRecordedPostIntoTheEventsFile)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The fan-out alone: the modifier state to every key of the shipped keyboard, each showing the
// title that goes with it.
void BM_ModifierStateToEveryKey(benchmark::State& state) {
    ShownKeyboard& keyboard = ShownKeyboard::shared();
    if (!keyboard.error.empty()) return state.SkipWithError(keyboard.error.c_str());
    NSObject sender;
    int64_t flags = 0;
    for (auto _ : state) {
        flags ^= 0x20000;
        NSNotificationCenter::defaultCenter()->postNotificationName("QVModifierKeyPressed", &sender,
                                                                    Value::Dictionary{{"state", Value(flags)}});
    }
}
BENCHMARK(BM_ModifierStateToEveryKey)->Unit(benchmark::kMicrosecond);

}  // namespace
