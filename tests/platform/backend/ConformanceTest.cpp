// The contracts every backend keeps, run over each backend built: a post on a closed connection
// injects nothing, the desktop's reports reach their handlers once and on the main thread,
// reconfigurations come before and after, a grabbed hot key reports its press and release.
#include "platform/carbon/CarbonBackend.h"
#include "platform/coregraphics/DisplayBackend.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOHIDSystem.h"
#include "platform/iokit/IOKitLib.h"
#include "tests/support/BackendDriver.h"
#include "tests/support/HIDSystemConnection.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kM = 46;
constexpr uint32_t kCommandShift = 0x120000;

class Conformance : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        driver = BackendDriver::make(GetParam());
        std::string error;
        if (!driver->start(&error)) GTEST_SKIP() << "the " << GetParam() << " desktop cannot run here: " << error;
    }

    // Runs the main loop until the condition holds, then a little longer so that a second delivery
    // of the same report would show.
    static bool settle(const std::function<bool()>& done) {
        bool held = RunLoop::main().runUntil(done, 10);
        linger();
        return held;
    }
    static void linger() { RunLoop::main().runUntil([] { return false; }, 0.2); }

    static IOReturn postKey(io_connect_t connect, UInt32 type) {
        NXEventData key{};
        key.key.keyCode = 0;  // A
        return IOHIDPostEvent(connect, type, IOGPoint{1, 1}, &key, kNXEventDataVersion, 0, kIOHIDSetGlobalEventFlags);
    }

    std::unique_ptr<BackendDriver> driver;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_P(Conformance, OnlyAnOpenConnectionInjects) {
    io_connect_t connect = openHIDSystemConnection();
    ASSERT_NE(connect, IO_OBJECT_NULL);
    size_t before = driver->injectedKeyEvents();
    EXPECT_EQ(postKey(connect, NX_KEYDOWN), kIOReturnSuccess);
    EXPECT_EQ(postKey(connect, NX_KEYUP), kIOReturnSuccess);
    EXPECT_TRUE(settle([&] { return driver->injectedKeyEvents() == before + 2; }));

    IOServiceClose(connect);
    EXPECT_EQ(postKey(connect, NX_KEYDOWN), MACH_SEND_INVALID_DEST);
    EXPECT_EQ(postKey(IO_OBJECT_NULL, NX_KEYUP), MACH_SEND_INVALID_DEST);
    linger();
    EXPECT_EQ(driver->injectedKeyEvents(), before + 2);
}

TEST_P(Conformance, AFrontSwitchIsReportedOnceOnTheMainThread) {
    std::vector<std::pair<int32_t, bool>> reports;  // pid, on the main thread
    CarbonBackend::current().setFrontSwitchedHandler(
        [&](int32_t pid) { reports.emplace_back(pid, std::this_thread::get_id() == mainThread); });
    int32_t front = driver->bringAnotherApplicationToFront();
    ASSERT_TRUE(settle([&] { return !reports.empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, front);
    EXPECT_TRUE(reports[0].second);
    EXPECT_EQ(CarbonBackend::current().frontProcess().value_or(ProcessDescription{}).pid, front);
}

TEST_P(Conformance, ReconfigurationCallbacksComeBeforeAndAfterOnTheMainThread) {
    struct Call {
        CGDirectDisplayID display;
        CGDisplayChangeSummaryFlags flags;
        bool onMain;
    };
    std::vector<Call> calls;
    DisplayBackend::current().setReconfigurationHandler([&](CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags) {
        calls.push_back({display, flags, std::this_thread::get_id() == mainThread});
    });
    if (!driver->reconfigureDisplays()) GTEST_SKIP() << "this desktop cannot reconfigure its displays here";
    ASSERT_TRUE(settle([&] { return calls.size() >= 2; }));
    ASSERT_EQ(calls.size() % 2, 0u);
    size_t half = calls.size() / 2;
    for (size_t i = 0; i < calls.size(); ++i) {
        bool before = i < half;
        EXPECT_EQ(bool(calls[i].flags & kCGDisplayBeginConfigurationFlag), before) << "call " << i;
        EXPECT_EQ(calls[i].display, calls[i % half].display);
        EXPECT_TRUE(calls[i].onMain);
    }
}

TEST_P(Conformance, AGrabbedHotKeyReportsItsPressAndRelease) {
    struct Report {
        uint16_t keyCode;
        uint32_t flags;
        bool pressed;
        bool onMain;
    };
    std::vector<Report> reports;
    CarbonBackend& carbon = CarbonBackend::current();
    carbon.setHotKeyHandler([&](uint16_t keyCode, uint32_t flags, bool pressed) {
        reports.push_back({keyCode, flags, pressed, std::this_thread::get_id() == mainThread});
        return true;
    });
    ASSERT_TRUE(carbon.registerHotKey(kM, kCommandShift));
    driver->typeHotKey(kM, kCommandShift);
    ASSERT_TRUE(settle([&] { return reports.size() >= 2; }));
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reports[i].keyCode, kM);
        EXPECT_EQ(reports[i].flags, kCommandShift);
        EXPECT_EQ(reports[i].pressed, i == 0);
        EXPECT_TRUE(reports[i].onMain);
    }
    carbon.unregisterHotKey(kM, kCommandShift);
    driver->typeHotKey(kM, kCommandShift);
    linger();
    EXPECT_EQ(reports.size(), 2u) << "a hot key given back reports nothing";
}

INSTANTIATE_TEST_SUITE_P(Backends, Conformance, testing::ValuesIn(BackendDriver::names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
