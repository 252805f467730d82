#include "shared/display/ZNTDisplayManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the manager's block was called with, and whether every call came on the main thread.
struct Reports {
    std::vector<int> orientations;
    bool allOnMainThread = true;

    void listen() {
        ZNTDisplayManager::sharedManager()->setCallback([this](int orientation) {
            orientations.push_back(orientation);
            allOnMainThread = allOnMainThread && RunLoop::isMainThread();
        });
    }
    ~Reports() { ZNTDisplayManager::sharedManager()->setCallback(nullptr); }
};

// The request has run on the global queue and the framebuffer's reconfiguration has been delivered.
void settle() {
    ASSERT_TRUE(platform::waitForGlobalQueueIdle());
    Clock::shared().advance(0);
}

CGSize mainDisplaySize() { return CGDisplayBounds(CGMainDisplayID()).size; }

}  // namespace

TEST(DisplayOrientation, EachAngleSendsItsOptionWordAndTheDisplayFollows) {
    struct Case {
        int angle;
        uint32_t optionWord;
        int rotation;  // what the main display shows afterwards
    };
    const Case cases[] = {
        {0, 0x00000400, 0},     {90, 0x00300400, 90},   {180, 0x00600400, 180}, {270, 0x00500400, 270},
        {360, 0x00000400, 0},   {450, 0x00300400, 90},  {630, 0x00500400, 270}, {720, 0x00000400, 0},
        {45, 0x00000400, 0},    {180, 0x00600400, 180}, {89, 0x00000400, 0},    {270, 0x00500400, 270},
        {91, 0x00000400, 0},    {90, 0x00300400, 90},   {-90, 0x00000400, 0},   {180, 0x00600400, 180},
        {-180, 0x00000400, 0},  {90, 0x00300400, 90},   {-270, 0x00000400, 0},  {270, 0x00500400, 270},
        {-360, 0x00000400, 0},
    };
    VirtualDisplays& displays = VirtualMachine::shared().displays();
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        displays.clearProbeRequests();
        manager->setCurrentOrientation(c.angle);
        settle();
        auto probes = displays.probeRequests();
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].options, c.optionWord);
        EXPECT_EQ(probes[0].display, CGMainDisplayID());  // identifier 0 names the main display
        EXPECT_EQ(manager->currentOrientation(), c.rotation);
    }
}

TEST(DisplayOrientation, TheBlockHearsTheRotationOnTheMainThreadBeforeAndAfter) {
    Reports reports;
    reports.listen();
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    ASSERT_EQ(mainDisplaySize().width, 1280);

    manager->setCurrentOrientation(90);
    settle();
    // Before the change the block is told the old orientation, after it the new one.
    EXPECT_EQ(reports.orientations, (std::vector<int>{0, 90}));
    EXPECT_TRUE(reports.allOnMainThread);
    EXPECT_EQ(CGDisplayRotation(CGMainDisplayID()), 90.0);
    EXPECT_EQ(mainDisplaySize().width, 800);
    EXPECT_EQ(mainDisplaySize().height, 1280);

    reports.orientations.clear();
    manager->setCurrentOrientation(180);
    settle();
    EXPECT_EQ(reports.orientations, (std::vector<int>{90, 180}));
    EXPECT_EQ(mainDisplaySize().width, 1280);
    EXPECT_EQ(mainDisplaySize().height, 800);

    // A rotation made elsewhere (the system's display settings) reaches the block as well.
    reports.orientations.clear();
    VirtualMachine::shared().displays().setRotation(CGMainDisplayID(), 270);
    Clock::shared().advance(0);
    EXPECT_EQ(reports.orientations, (std::vector<int>{180, 270}));

    // A new block replaces the old one; with none, reconfigurations are ignored.
    std::vector<int> replacement;
    manager->setCallback([&](int orientation) { replacement.push_back(orientation); });
    reports.orientations.clear();
    manager->setCurrentOrientation(0);
    settle();
    EXPECT_TRUE(reports.orientations.empty());
    EXPECT_EQ(replacement, (std::vector<int>{270, 0}));
    manager->setCallback(nullptr);
    manager->setCurrentOrientation(90);
    settle();
    EXPECT_EQ(replacement.size(), 2u);
    EXPECT_EQ(manager->currentOrientation(), 90);
}

TEST(DisplayOrientation, AFailingProbeIsReportedOnStandardErrorAndNothingFollows) {
    struct Case {
        IOReturn status;
        const char* message;
    };
    const Case cases[] = {
        {kIOReturnNotPermitted, "IOServiceRequestProbe: error -536870174\n"},
        {-3, "IOServiceRequestProbe: error -3\n"},
        {7, "IOServiceRequestProbe: error 7\n"},
    };
    Reports reports;
    reports.listen();
    VirtualDisplays& displays = VirtualMachine::shared().displays();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        displays.setProbeStatus(c.status);
        testing::internal::CaptureStderr();
        ZNTDisplayManager::sharedManager()->setCurrentOrientation(90);
        settle();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(displays.probeRequests().back().status, c.status);
        EXPECT_TRUE(reports.orientations.empty());
        EXPECT_EQ(ZNTDisplayManager::sharedManager()->currentOrientation(), 0);
    }
    displays.setProbeStatus(kIOReturnSuccess);
}

namespace {

// The machine's IOKit with a framebuffer whose probe waits until the test opens its gate (or, so
// that a request made on the main thread fails the test instead of hanging it, for 5 s).
class GatedProbes : public IOKitBackend {
public:
    GatedProbes() : inner_(IOKitBackend::current()) { IOKitBackend::install(this); }
    ~GatedProbes() override { IOKitBackend::install(nullptr); }

    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    std::thread::id prober() {
        std::lock_guard lock(mutex_);
        return prober_;
    }

    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override {
        {
            std::unique_lock lock(mutex_);
            entered_ = true;
            prober_ = std::this_thread::get_id();
            changed_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
        }
        return inner_.requestProbe(service, options);
    }
    kern_return_t masterPortStatus() override { return inner_.masterPortStatus(); }
    kern_return_t services(std::vector<IOServiceRecord>& out) override { return inner_.services(out); }
    IOReturn open(const IOServiceRecord& service, uint32_t type) override { return inner_.open(service, type); }
    IOReturn post(const PostedHIDEvent& event) override { return inner_.post(event); }
    IOReturn postText(const std::string& text) override { return inner_.postText(text); }
    IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) override {
        return inner_.displayParameter(service, name, value);
    }
    IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) override {
        return inner_.setDisplayParameter(service, name, value);
    }
    void setServicesChangedHandler(ServicesChanged handler) override { inner_.setServicesChangedHandler(handler); }

private:
    IOKitBackend& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool entered_ = false;
    std::thread::id prober_;
};

}  // namespace

TEST(DisplayOrientation, ARequestNeverHoldsUpTheMainThread) {
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    manager->currentOrientation();  // the machine is up before its IOKit is wrapped
    GatedProbes gate;
    manager->setCurrentOrientation(180);  // returns although the framebuffer does not answer yet
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return gate.entered(); }));
    EXPECT_NE(gate.prober(), std::this_thread::get_id());
    EXPECT_EQ(manager->currentOrientation(), 0);
    gate.open();
    settle();
    EXPECT_EQ(manager->currentOrientation(), 180);
}

TEST(DisplayOrientation, QuickRequestsEndWithTheTrueFinalOrientation) {
    Reports reports;
    reports.listen();
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    for (int round = 0; round < 5; ++round)
        for (int angle : {90, 180, 270, 0, 180}) manager->setCurrentOrientation(angle);
    settle();
    // The requests reach the framebuffer in any order; whichever took effect last, the block's last
    // report is the orientation the machine's display really has.
    EXPECT_EQ(VirtualMachine::shared().displays().probeRequests().size(), 25u);
    int finalOrientation = int(VirtualMachine::shared().state().mainDisplay()->rotation);
    EXPECT_EQ(manager->currentOrientation(), finalOrientation);
    ASSERT_FALSE(reports.orientations.empty());
    EXPECT_EQ(reports.orientations.back(), finalOrientation);
}

TEST(DisplayOrientation, ARotationRequestedInOneProcessReachesTheBlockInAnother) {
    TempDir machine;
    ScopedEnv shared("QUORVA_VM_DIR", machine.path());
    ASSERT_TRUE(VirtualMachine::shared().isShared());
    Reports reports;
    reports.listen();

    // Another process follows the display; its first line says it is listening.
    ChildProcess watcher({programPath("quorva-display"), "watch"});
    ASSERT_EQ(watcher.readLine(), "0");
    auto watcherHears = [&](const std::string& orientation) {
        while (auto line = watcher.readLine())
            if (*line == orientation) return true;
        return false;
    };

    ZNTDisplayManager::sharedManager()->setCurrentOrientation(270);
    settle();
    EXPECT_TRUE(watcherHears("270"));

    reports.orientations.clear();
    ASSERT_EQ(runProgram({programPath("quorva-display"), "set", "90"}).status, 0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !reports.orientations.empty() && reports.orientations.back() == 90; }));
    EXPECT_TRUE(reports.allOnMainThread);
    EXPECT_EQ(runProgram({programPath("quorva-display"), "get"}).out, "90\n");
    EXPECT_TRUE(watcherHears("90"));
}
