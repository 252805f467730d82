/*
 * Checks the tablet-driver watchdog on the virtual machine: which processes it force-quits, what
 * it launches afterwards and when it declines. A test sets up processes and the reset setting, has
 * sharedHelper create the watchdog, then raises a trigger: a digitizer attach, a screen-parameters
 * notification or a rotation. The force-quits come with the trigger, while the launches wait until
 * the shared clock has moved 0.25 s, so the tests step that clock by hand. What happened is read
 * back from the machine's workspace lists and its process table.
 */
#include "agent/WacomDriverHelper.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/virtual/VirtualMachine.h"
#include "shared/display/ZNTDisplayManager.h"
#include "shared/settings/Quorprefs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kTablet = "/Library/Application Support/Tablet/";
const std::string kPenApp = kTablet + "PenTabletDriver.app";
const std::string kWacomApp = kTablet + "WacomTabletDriver.app";

// A temporary home for the settings and a system root that holds the driver applications.
class Watchdog : public testing::Test {
protected:
    void SetUp() override {
        // Both applications exist by default, so a relaunch succeeds; the test for a missing one
        // removes it again.
        installApplication(kPenApp);
        installApplication(kWacomApp);
    }

    void installApplication(const std::string& path) {
        // An empty executable folder is enough for the virtual workspace to report a launch with
        // status 0.
        std::filesystem::create_directories(root_.path() + path + "/Contents/MacOS");
    }

    // Through the real preferences, from another process, as a user would set it.
    void setReset(const std::string& type, const std::string& value) {
        ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", std::string(quorprefs::kDomain),
                              std::string(quorprefs::kResetDriversOnDigitizerInitialization), type, value})
                      .status,
                  0);
    }
    // The tool must exit with 0 here too, so callers delete only a setting that an earlier
    // setReset wrote.
    void deleteReset() {
        ASSERT_EQ(runProgram({programPath("quorva-defaults"), "delete", std::string(quorprefs::kDomain),
                              std::string(quorprefs::kResetDriversOnDigitizerInitialization)})
                      .status,
                  0);
    }

    // A running application of this user (or another) with its executable inside a bundle.
    int32_t addApplication(const std::string& executable, std::optional<uint32_t> uid = std::nullopt) {
        // The bundle is named after the executable, so process name and file name agree; a test
        // that needs them to differ calls addProcess itself.
        return vm.workspace().addProcess(executable, kTablet + executable + ".app/Contents/MacOS/" + executable, "",
                                         uid);
    }

    std::vector<int32_t> forceQuitPids() const {
        std::vector<int32_t> pids;
        for (const auto& f : vm.workspace().forceQuits()) pids.push_back(f.pid);
        return pids;
    }
    std::vector<std::string> launchedPaths() const {
        std::vector<std::string> paths;
        for (const auto& l : vm.workspace().launches()) paths.push_back(l.path);
        return paths;
    }
    // By pid this tells whether one particular process survived; a relaunched driver is a new
    // process and is looked up by name instead.
    bool running(int32_t pid) const { return vm.state().process(pid) != nullptr; }
    bool runningNamed(const std::string& name) const { return vm.state().processNamed(name) != nullptr; }

    void attachDigitizer() {
        vm.usb().attach(0x056A, 0x00EC);
        // Advancing by zero leaves the time where it is, so a check right after the attach sees
        // the force-quits before any relaunch is due.
        Clock::shared().advance(0);
    }
    void screenParametersChanged() {
        // Posts the notification alone, without changing a display; the restart it asks for needs
        // no reset setting.
        NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidChangeScreenParametersNotification,
                                                                   nullptr);
    }

    // The folders are declared before the variables that point into them, so they exist first and
    // are removed last.
    TempDir home_;
    TempDir root_;
    ScopedEnv config_{"XDG_CONFIG_HOME", home_.path()};
    ScopedEnv systemRoot_{"QUORVA_SYSTEM_ROOT", root_.path()};
    VirtualMachine& vm = VirtualMachine::shared();
};

}  // namespace

TEST_F(Watchdog, DigitizerAttachForceQuitsTheNamedDriversInOrderThenRelaunchesThem) {
    // Listed out of order, so the force-quits show the list's order rather than the table's.
    int32_t touch = addApplication("WacomTouchDriver");
    int32_t lowercase = addApplication("wacomtabletdriver");
    int32_t consumer = addApplication("ConsumerTouchDriver");
    int32_t wacom1 = addApplication("WacomTabletDriver");
    int32_t longer = addApplication("TabletDriverX");
    int32_t pen = addApplication("PenTabletDriver");
    int32_t tablet = addApplication("TabletDriver");
    int32_t wacom2 = addApplication("WacomTabletDriver");
    // Same name and path as a driver that is force-quit, but owned by another user, so it must
    // survive.
    int32_t otherUser = addApplication("WacomTabletDriver", getuid() + 1);
    // Matched by the executable's file name, not by the process name.
    int32_t renamed = vm.workspace().addProcess("TabletDriver", kTablet + "Helper.app/Contents/MacOS/Helper");
    int32_t disguised = vm.workspace().addProcess("Helper", kTablet + "Helper.app/Contents/MacOS/TabletDriver");
    setReset("-int", "1");

    // The watchdog starts with the drivers already running and the setting on; neither is a reason
    // to restart before a digitizer arrives.
    WacomDriverHelper::sharedHelper();
    Clock::shared().advance(0);
    EXPECT_TRUE(vm.workspace().forceQuits().empty());

    attachDigitizer();
    // The order goes by name first: WacomTabletDriver, TabletDriver, PenTabletDriver,
    // ConsumerTouchDriver, WacomTouchDriver. Processes that share a name follow in the order they
    // were added, hence wacom1 before wacom2, and tablet before disguised.
    EXPECT_EQ(forceQuitPids(), (std::vector<int32_t>{wacom1, wacom2, tablet, disguised, pen, consumer, touch}));
    for (int32_t survivor : {lowercase, longer, otherUser, renamed}) EXPECT_TRUE(running(survivor)) << survivor;

    Clock::shared().advance(0.125);
    // Half of the 0.25 s delay has passed, so nothing may be launched yet; the second 0.125 s
    // completes it.
    EXPECT_TRUE(vm.workspace().launches().empty());
    Clock::shared().advance(0.125);
    // Five driver names are force-quit, but just these two applications are launched, the pen
    // driver first.
    EXPECT_EQ(launchedPaths(), (std::vector<std::string>{kPenApp, kWacomApp}));
    for (const auto& launch : vm.workspace().launches()) EXPECT_EQ(launch.status, 0);
    EXPECT_TRUE(runningNamed("PenTabletDriver"));
    EXPECT_TRUE(runningNamed("WacomTabletDriver"));
}

TEST_F(Watchdog, TheFirstPassNeverRestartsAndLaterAttachesFollowTheSetting) {
    addApplication("WacomTabletDriver");
    setReset("-int", "1");
    vm.usb().attach(0x056A, 0x00EC);  // already there when the agent starts
    Clock::shared().advance(0);
    WacomDriverHelper::sharedHelper();
    Clock::shared().advance(1);
    EXPECT_TRUE(vm.workspace().forceQuits().empty());
    EXPECT_TRUE(vm.workspace().launches().empty());

    struct Case {
        std::vector<std::string> setting;  // type and value; empty: missing
        bool restarts;
    };
    const Case cases[] = {
        {{}, false}, {{"-int", "0"}, false}, {{"-string", "often"}, false}, {{"-int", "1"}, true},
    };
    // The restarting case has to stay last: the machine's lists keep growing through the loop, so
    // after a restart a later case could no longer expect zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.empty() ? "missing" : c.setting[1]);
        if (c.setting.empty())
            deleteReset();
        else
            setReset(c.setting[0], c.setting[1]);
        // The digitizer is still attached from the previous round, so it has to leave before it
        // can arrive again.
        vm.usb().detach(0x056A, 0x00EC);
        attachDigitizer();
        Clock::shared().advance(0.25);
        // One driver was running, so there is one force-quit, yet both applications are launched.
        EXPECT_EQ(vm.workspace().forceQuits().size(), c.restarts ? 1u : 0u);
        EXPECT_EQ(vm.workspace().launches().size(), c.restarts ? 2u : 0u);
    }
}

TEST_F(Watchdog, OneRotationRestartsTheDriversOnceWhateverTheSetting) {
    setReset("-int", "0");
    int32_t driver = addApplication("PenTabletDriver");
    WacomDriverHelper::sharedHelper();
    int reports = 0;
    // Counts the reports, to show that several of them still lead to a single restart.
    ZNTDisplayManager::sharedManager()->setCallback([&](int) { ++reports; });

    ZNTDisplayManager::sharedManager()->setCurrentOrientation(90);
    // The rotation's background work has to finish before the clock is moved and the results are
    // read.
    ASSERT_TRUE(platform::waitForGlobalQueueIdle());
    Clock::shared().advance(0);
    EXPECT_GE(reports, 2);  // the reconfiguration is reported before and after
    EXPECT_EQ(forceQuitPids(), std::vector<int32_t>{driver});
    Clock::shared().advance(0.25);
    EXPECT_EQ(launchedPaths(), (std::vector<std::string>{kPenApp, kWacomApp}));
    // The callback refers to a local variable and the manager is shared, so it is taken out before
    // the variable goes.
    ZNTDisplayManager::sharedManager()->setCallback(nullptr);
}

TEST_F(Watchdog, ARestartWithinFiveSecondsOfTheLastLaunchIsDropped) {
    WacomDriverHelper::sharedHelper();
    auto forceQuits = [&] { return vm.workspace().forceQuits().size(); };

    screenParametersChanged();
    Clock::shared().advance(0.125);
    // The time is recorded at the launch, so a request before it still goes through.
    screenParametersChanged();
    // Moves from 0.125 to 0.375, past the first launch at 0.25 and onto the second at 0.125 +
    // 0.25.
    Clock::shared().advance(0.25);
    EXPECT_EQ(vm.workspace().launches().size(), 4u);  // two of each, the last at 0.375

    // Every request that goes through force-quits the four launched drivers at once.
    struct Step {
        double wait;  // seconds to move on before the request
        // Only labels a failure; the value follows from adding up the waits, 3 + 1.875 + 0.125 =
        // 5.
        double sinceLastLaunch;
        size_t forceQuitsAfter;
    };
    // The waits are multiples of 1/8, which a double holds exactly, so the last step lands on the
    // 5 s limit itself.
    const Step steps[] = {
        {3, 3, 0},
        {1.875, 4.875, 0},
        {0.125, 5, 4},  // 5 s or more: through
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sinceLastLaunch);
        Clock::shared().advance(step.wait);
        screenParametersChanged();
        // Read without moving the clock, since the force-quits happen during the notification.
        EXPECT_EQ(forceQuits(), step.forceQuitsAfter);
    }
    Clock::shared().advance(0.25);
    // The four earlier launches plus one more pair.
    EXPECT_EQ(vm.workspace().launches().size(), 6u);
}

TEST_F(Watchdog, AMissingApplicationIsSkippedAndTheRestartStillCounts) {
    std::filesystem::remove_all(root_.path() + kPenApp);
    int32_t bystander = addApplication("Preview");
    // Counted with the bystander included, so that the check below sees only what the restart
    // adds.
    size_t processes = vm.state().processes.size();
    WacomDriverHelper::sharedHelper();

    screenParametersChanged();
    Clock::shared().advance(0.25);
    auto launches = vm.workspace().launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].path, kPenApp);
    // A failed launch is still listed with its status, and the next application is launched all
    // the same.
    EXPECT_NE(launches[0].status, 0);
    EXPECT_EQ(launches[1].path, kWacomApp);
    EXPECT_EQ(launches[1].status, 0);
    EXPECT_TRUE(running(bystander));
    EXPECT_EQ(vm.state().processes.size(), processes + 1);  // only the one driver that exists

    // The restart time was recorded although one launch failed.
    Clock::shared().advance(1);
    screenParametersChanged();
    // WacomTabletDriver is running by now, so a request that went through would show here as a
    // force-quit.
    EXPECT_TRUE(vm.workspace().forceQuits().empty());
}

TEST_F(Watchdog, WithoutAMasterPortOnlyScreenChangesRestart) {
    // Set before the watchdog is created, so that its USB set-up meets the failure.
    vm.usb().setMasterPortStatus(KERN_FAILURE);
    // With the setting on, a missing restart after the attach can only come from the failed port.
    setReset("-int", "1");
    WacomDriverHelper::sharedHelper();
    attachDigitizer();
    Clock::shared().advance(0.25);
    EXPECT_TRUE(vm.workspace().launches().empty());

    screenParametersChanged();
    Clock::shared().advance(0.25);
    EXPECT_EQ(vm.workspace().launches().size(), 2u);
}
