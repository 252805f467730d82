// One key tap on the on-screen keyboard: A (tag 43) with shift latched, from the button's action
// through the key map and the HID poster to the virtual machine's recorded events, then the
// release of shift and "QVModifierKeyPressed" delivered to 78 observing key buttons.
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPanel.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/virtual/VirtualMachine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// A key button that, like the keyboard's own, follows the modifier state with its title.
class ObservingKey : public NSButton {
public:
    void modifierStateChanged(NSNotification* note) {
        const Value::Dictionary* info = note->userInfo();
        auto state = info ? info->find("state") : Value::Dictionary::const_iterator{};
        if (!info || state == info->end() || !state->second.asInteger()) return;
        setTitle(*state->second.asInteger() == 0x20000 ? "A" : "a");
    }
    static void registerClass() {
        ClassBuilder<ObservingKey>("ObservingKey", "NSButton")
            .action("modifierStateChanged:", &ObservingKey::modifierStateChanged);
    }
};

bool isModifier(long tag) {
    for (long modifier : {42, 55, 66, 67, 68, 69, 70, 72, 73})
        if (tag == modifier) return true;
    return false;
}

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

// Takes the posts in place of the virtual machine, to show the tap's cost without the machine's
// recording of each post as a JSON event.
class CountingHIDBackend final : public IOKitBackend {
public:
    kern_return_t masterPortStatus() override { return KERN_SUCCESS; }
    kern_return_t services(std::vector<IOServiceRecord>&) override { return KERN_SUCCESS; }
    IOReturn open(const IOServiceRecord&, uint32_t) override { return kIOReturnUnsupported; }
    IOReturn post(const PostedHIDEvent& event) override {
        ++posts;
        return event.status;
    }
    IOReturn postText(const std::string&) override { return kIOReturnUnsupported; }
    IOReturn requestProbe(const IOServiceRecord&, uint32_t) override { return kIOReturnUnsupported; }
    IOReturn displayParameter(const IOServiceRecord&, std::string_view, float*) override { return kIOReturnUnsupported; }
    IOReturn setDisplayParameter(const IOServiceRecord&, std::string_view, float) override {
        return kIOReturnUnsupported;
    }
    void setServicesChangedHandler(ServicesChanged) override {}
    size_t posts = 0;
};

// Argument 0: posts recorded by the virtual machine; 1: posts only counted.
void BM_KeyPressedWithShiftLatched(benchmark::State& state) {
    QuietStandardError quiet;
    QV_KeyboardViewController::registerClass();
    ObservingKey::registerClass();
    VirtualMachine& vm = VirtualMachine::shared();

    auto controller = std::make_shared<QV_KeyboardViewController>();
    auto keyboard = std::make_shared<NSView>(NSRect{{0, 0}, {900, 390}});
    auto standard = std::make_shared<NSView>(NSRect{{0, 0}, {900, 390}});
    auto function = std::make_shared<NSView>(NSRect{{0, 0}, {900, 100}});
    function->setHidden(true);
    keyboard->addSubview(standard);
    keyboard->addSubview(function);
    std::vector<std::shared_ptr<ObservingKey>> keys;
    for (long tag = 0; tag <= 77; ++tag) {
        auto key = std::make_shared<ObservingKey>();
        key->setFrame({{double(tag % 14) * 64, double(tag / 14) * 64}, {60, 60}});
        key->setTag(tag);
        key->setButtonType(isModifier(tag) ? NSPushOnPushOffButton : NSMomentaryPushInButton);
        key->setTarget(controller);
        key->setAction("keyPressed:");
        standard->addSubview(key);
        NSNotificationCenter::defaultCenter()->addObserver(key.get(), "modifierStateChanged:", "QVModifierKeyPressed",
                                                           nullptr);
        keys.push_back(key);
    }
    controller->setView(keyboard);
    controller->setStandardKeyContainerView(standard);
    controller->setFunctionKeyContainerView(function);
    controller->setHidDevice(std::make_shared<MyHIDDevice>());
    auto panel = std::make_shared<NSPanel>(NSRect{{100, 100}, {900, 390}}, NSBorderlessWindowMask, NSBackingStoreBuffered,
                                           false);
    panel->setContentView(keyboard);
    panel->orderFront(nullptr);

    NSButton& shift = *keys[55];
    NSButton& a = *keys[43];
    vm.hid().clearPosts();
    CountingHIDBackend counting;
    bool recorded = state.range(0) == 0;
    if (!recorded) IOKitBackend::install(&counting);
    size_t taps = 0;
    for (auto _ : state) {
        shift.performClick(nullptr);
        auto start = std::chrono::steady_clock::now();
        a.performClick(nullptr);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (++taps % 4096 == 0) {  // the recordings grow with every post
            vm.hid().clearPosts();
            vm.events().clear();
        }
    }
    IOKitBackend::install(nullptr);
    size_t posts = recorded ? vm.hid().posts().size() : counting.posts;
    if (posts != (recorded ? taps % 4096 : taps) * 4) state.SkipWithError("unexpected HID posts");
    for (const auto& key : keys) NSNotificationCenter::defaultCenter()->removeObserver(key.get());
    panel->orderOut(nullptr);
}
BENCHMARK(BM_KeyPressedWithShiftLatched)
    ->ArgName("countedOnly")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The parts of one tap: a single key post recorded by the virtual machine, and the modifier-state
// notification delivered to 78 observing key buttons.
void BM_OneRecordedKeyPost(benchmark::State& state) {
    QuietStandardError quiet;
    VirtualMachine& vm = VirtualMachine::shared();
    auto device = std::make_shared<MyHIDDevice>();
    size_t posts = 0;
    for (auto _ : state) {
        device->postKeyCodeEvent(0, 1, 0);
        if (++posts % 4096 == 0) {
            state.PauseTiming();
            vm.hid().clearPosts();
            vm.events().clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OneRecordedKeyPost)->Unit(benchmark::kMicrosecond);

void BM_ModifierStateTo78Keys(benchmark::State& state) {
    ObservingKey::registerClass();
    std::vector<std::shared_ptr<ObservingKey>> keys;
    for (int i = 0; i < 78; ++i) {
        keys.push_back(std::make_shared<ObservingKey>());
        NSNotificationCenter::defaultCenter()->addObserver(keys.back().get(), "modifierStateChanged:",
                                                           "QVModifierKeyPressed", nullptr);
    }
    NSObject sender;
    int64_t flags = 0;
    for (auto _ : state) {
        flags ^= 0x20000;
        NSNotificationCenter::defaultCenter()->postNotificationName("QVModifierKeyPressed", &sender,
                                                                    Value::Dictionary{{"state", Value(flags)}});
    }
    for (const auto& key : keys) NSNotificationCenter::defaultCenter()->removeObserver(key.get());
}
BENCHMARK(BM_ModifierStateTo78Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
