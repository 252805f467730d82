#include "platform/foundation/Clock.h"
#include "platform/iokit/IOHIDSystem.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

namespace {

// Opens the HID system the way the keyboard's poster does; returns the status of the first failing
// step, or the open's.
kern_return_t openHIDSystem(io_connect_t* connect) {
    CFMutableDictionaryRef matching = IOServiceMatching(kIOHIDSystemClass);
    if (!matching) return KERN_FAILURE;
    io_iterator_t iterator = 0;
    kern_return_t status = IOServiceGetMatchingServices(kIOMasterPortDefault, matching, &iterator);
    if (status != KERN_SUCCESS) return status;
    io_service_t service = IOIteratorNext(iterator);
    IOObjectRelease(iterator);
    if (!service) return KERN_FAILURE;
    status = IOServiceOpen(service, mach_task_self(), kIOHIDParamConnectType, connect);
    IOObjectRelease(service);
    return status;
}

}  // namespace

TEST(HIDPost, RecordsEveryFieldOfKeyAndSystemDefinedEvents) {
    VirtualMachine& vm = VirtualMachine::shared();
    vm.hid().clearPosts();
    io_connect_t connect = 0;
    ASSERT_EQ(openHIDSystem(&connect), KERN_SUCCESS);
    ASSERT_NE(connect, 0u);

    NXEventData key{};
    key.key.keyCode = 46;
    key.key.repeat = 1;
    EXPECT_EQ(IOHIDPostEvent(connect, NX_KEYDOWN, IOGPoint{12, -7}, &key, kNXEventDataVersion, 0x120000,
                             kIOHIDSetGlobalEventFlags),
              kIOReturnSuccess);
    NXEventData aux{};
    aux.compound.subType = NX_SUBTYPE_AUX_CONTROL_BUTTONS;
    aux.compound.misc.L[0] = 0x000E0A00;
    aux.compound.misc.L[1] = -1;
    EXPECT_EQ(IOHIDPostEvent(connect, NX_SYSDEFINED, IOGPoint{3, 4}, &aux, kNXEventDataVersion, 0, 0),
              kIOReturnSuccess);

    auto posts = vm.hid().posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].type, NX_KEYDOWN);
    EXPECT_EQ(posts[0].location.x, 12);
    EXPECT_EQ(posts[0].location.y, -7);
    EXPECT_EQ(posts[0].keyCode(), 46);
    EXPECT_EQ(posts[0].repeat(), 1);
    EXPECT_EQ(posts[0].dataVersion, kNXEventDataVersion);
    EXPECT_EQ(posts[0].flags, 0x120000u);
    EXPECT_EQ(posts[0].options, kIOHIDSetGlobalEventFlags);
    EXPECT_EQ(posts[0].time, Clock::shared().now());
    EXPECT_EQ(posts[1].type, NX_SYSDEFINED);
    EXPECT_EQ(posts[1].subType(), NX_SUBTYPE_AUX_CONTROL_BUTTONS);
    EXPECT_EQ(posts[1].data1(), 0x000E0A00u);
    EXPECT_EQ(posts[1].data2(), 0xFFFFFFFFu);

    // The machine's event record carries the same fields, as numbers.
    auto events = vm.events().ofKind("hid");
    ASSERT_GE(events.size(), 2u);
    const auto& e = events[events.size() - 2];
    EXPECT_EQ(e["type"], 10);
    EXPECT_EQ(e["x"], 12);
    EXPECT_EQ(e["y"], -7);
    EXPECT_EQ(e["keyCode"], 46);
    EXPECT_EQ(e["repeat"], 1);
    EXPECT_EQ(e["flags"], 0x120000);
    EXPECT_EQ(e["options"], 1);
    EXPECT_EQ(e["status"], 0);
    EXPECT_EQ(events.back()["data1"], 0x000E0A00);
    EXPECT_EQ(events.back()["data2"], 0xFFFFFFFFu);
    EXPECT_EQ(events.back()["subType"], 8);
    IOServiceClose(connect);
}

TEST(HIDPost, AFailingServiceFailsAsThePlatformWould) {
    VirtualMachine& vm = VirtualMachine::shared();
    struct Case {
        const char* what;
        bool present;
        kern_return_t lookup;
        IOReturn open;
        kern_return_t expected;  // KERN_FAILURE: the iterator was empty
    };
    const Case cases[] = {
        {"absent service: empty iterator", false, KERN_SUCCESS, kIOReturnSuccess, KERN_FAILURE},
        {"lookup fails", true, kIOReturnNoResources, kIOReturnSuccess, kIOReturnNoResources},
        {"open refused", true, KERN_SUCCESS, kIOReturnNotPrivileged, kIOReturnNotPrivileged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vm.hid().setServicePresent(c.present);
        vm.hid().setLookupStatus(c.lookup);
        vm.hid().setOpenStatus(c.open);
        io_connect_t connect = 0;
        EXPECT_EQ(openHIDSystem(&connect), c.expected);
        EXPECT_EQ(connect, 0u);
    }
    vm.hid().setServicePresent(true);
    vm.hid().setLookupStatus(KERN_SUCCESS);
    vm.hid().setOpenStatus(kIOReturnSuccess);

    // A post on connection 0 never reaches the event stream, and says so.
    vm.hid().clearPosts();
    NXEventData data{};
    EXPECT_EQ(IOHIDPostEvent(0, NX_KEYUP, {}, &data, kNXEventDataVersion, 0, 1), MACH_SEND_INVALID_DEST);
    ASSERT_EQ(vm.hid().posts().size(), 1u);
    EXPECT_EQ(vm.hid().posts()[0].status, MACH_SEND_INVALID_DEST);

    // A service that fails its posts reports each failure.
    io_connect_t connect = 0;
    ASSERT_EQ(openHIDSystem(&connect), KERN_SUCCESS);
    vm.hid().setPostStatus(kIOReturnNotPermitted);
    EXPECT_EQ(IOHIDPostEvent(connect, NX_KEYDOWN, {}, &data, kNXEventDataVersion, 0, 1), kIOReturnNotPermitted);
    EXPECT_EQ(vm.hid().posts().back().status, kIOReturnNotPermitted);
}

// A backend that only counts what it is asked to inject, and otherwise is the machine.
class CountingInjector : public IOKitBackend {
public:
    CountingInjector() : machine_(IOKitBackend::current()) { IOKitBackend::install(this); }
    ~CountingInjector() override { IOKitBackend::install(nullptr); }
    std::vector<PostedHIDEvent> injected;

    kern_return_t masterPortStatus() override { return machine_.masterPortStatus(); }
    kern_return_t services(std::vector<IOServiceRecord>& out) override { return machine_.services(out); }
    IOReturn open(const IOServiceRecord& service, uint32_t type) override { return machine_.open(service, type); }
    IOReturn post(const PostedHIDEvent& event) override {
        injected.push_back(event);
        return kIOReturnSuccess;
    }
    IOReturn requestProbe(const IOServiceRecord& s, uint32_t options) override { return machine_.requestProbe(s, options); }
    IOReturn displayParameter(const IOServiceRecord& s, std::string_view name, float* value) override {
        return machine_.displayParameter(s, name, value);
    }
    IOReturn setDisplayParameter(const IOServiceRecord& s, std::string_view name, float value) override {
        return machine_.setDisplayParameter(s, name, value);
    }
    void setServicesChangedHandler(ServicesChanged handler) override { machine_.setServicesChangedHandler(handler); }

private:
    IOKitBackend& machine_;
};

TEST(HIDPost, OnlyPostsOnAnOpenConnectionReachTheInjectorAndTheMachineObservesThemAll) {
    VirtualMachine& vm = VirtualMachine::shared();
    vm.hid().clearPosts();
    CountingInjector injector;
    io_connect_t connect = 0;
    ASSERT_EQ(openHIDSystem(&connect), KERN_SUCCESS);
    NXEventData data{};
    EXPECT_EQ(IOHIDPostEvent(connect, NX_KEYDOWN, {}, &data, kNXEventDataVersion, 0, 1), kIOReturnSuccess);
    IOServiceClose(connect);
    EXPECT_EQ(IOHIDPostEvent(connect, NX_KEYUP, {}, &data, kNXEventDataVersion, 0, 1), MACH_SEND_INVALID_DEST);
    EXPECT_EQ(IOHIDPostEvent(0, NX_KEYUP, {}, &data, kNXEventDataVersion, 0, 1), MACH_SEND_INVALID_DEST);

    ASSERT_EQ(injector.injected.size(), 1u);
    EXPECT_EQ(injector.injected[0].type, NX_KEYDOWN);
    auto observed = vm.hid().posts();
    ASSERT_EQ(observed.size(), 3u);
    EXPECT_EQ(observed[0].status, kIOReturnSuccess);
    EXPECT_EQ(observed[1].status, MACH_SEND_INVALID_DEST);
    EXPECT_EQ(observed[2].status, MACH_SEND_INVALID_DEST);
}

// The machine's display follows the brightness keys posted into its event stream, as a system's does.
TEST(HIDPost, BrightnessKeyPressesMoveTheMainDisplayBySixteenthsWithinZeroToOne) {
    VirtualMachine& vm = VirtualMachine::shared();
    CGDirectDisplayID main = vm.displays().mainDisplayID();
    io_connect_t connect = 0;
    ASSERT_EQ(openHIDSystem(&connect), KERN_SUCCESS);
    auto brightness = [&] { return vm.state().display(main)->brightness; };
    struct Case {
        const char* what;
        uint32_t type;
        int16_t subType;
        uint8_t keyType;
        uint8_t phase;  // 0x0A down, 0x0B up
        IOReturn postStatus;
        double from, to;
    };
    const Case cases[] = {
        {"down", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0A, 0, 0.75, 0.6875},
        {"up", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_UP, 0x0A, 0, 0.75, 0.8125},
        {"down stops at 0", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0A, 0, 0.03, 0},
        {"up stops at 1", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_UP, 0x0A, 0, 0.98, 1},
        {"a key's release", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0B, 0, 0.5, 0.5},
        {"another special key", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_SOUND_DOWN, 0x0A, 0, 0.5, 0.5},
        {"another subtype", NX_SYSDEFINED, NX_SUBTYPE_EJECT_KEY, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0A, 0, 0.5, 0.5},
        {"a key event", NX_KEYDOWN, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0A, 0, 0.5, 0.5},
        {"a post that fails", NX_SYSDEFINED, NX_SUBTYPE_AUX_CONTROL_BUTTONS, NX_KEYTYPE_BRIGHTNESS_DOWN, 0x0A,
         kIOReturnNotPermitted, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vm.displays().setBrightness(main, float(c.from));
        vm.hid().setPostStatus(c.postStatus);
        vm.events().clear();
        NXEventData data{};
        data.compound.subType = c.subType;
        data.compound.misc.L[0] = SInt32((uint32_t(c.keyType) << 16) | (uint32_t(c.phase) << 8));
        data.compound.misc.L[1] = -1;
        IOHIDPostEvent(connect, c.type, {}, &data, kNXEventDataVersion, 0, 0);
        EXPECT_DOUBLE_EQ(brightness(), c.to);
        // Each change is one display event; a post that changes nothing adds none.
        auto displays = vm.events().ofKind("display");
        ASSERT_EQ(displays.size(), c.to != c.from ? 1u : 0u);
        if (!displays.empty()) {
            EXPECT_DOUBLE_EQ(displays[0]["brightness"].get<double>(), c.to);
        }
    }
    vm.hid().setPostStatus(kIOReturnSuccess);

    // At the end of the range a press changes nothing and records nothing.
    vm.displays().setBrightness(main, 1);
    vm.events().clear();
    NXEventData up{};
    up.compound.subType = NX_SUBTYPE_AUX_CONTROL_BUTTONS;
    up.compound.misc.L[0] = SInt32(uint32_t(NX_KEYTYPE_BRIGHTNESS_UP) << 16 | 0x0A00);
    IOHIDPostEvent(connect, NX_SYSDEFINED, {}, &up, kNXEventDataVersion, 0, 0);
    EXPECT_EQ(brightness(), 1);
    EXPECT_TRUE(vm.events().ofKind("display").empty());
    IOServiceClose(connect);
}
