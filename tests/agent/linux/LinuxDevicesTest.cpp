// The agent on Linux devices: the virtual machine's desktop with USB from udev and the main
// display's brightness from the backlight (LinuxIOKit), in a udev test bed of recorded devices.
// The digitizer's arrival restarts the tablet driver under the watchdog's rules; the brightness
// floor reads the panel's backlight.
#include "agent/AppDelegate.h"
#include "agent/WacomDriverHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/linux/LinuxIOKit.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/virtual/MachineBackends.h"
#include "platform/virtual/VirtualMachine.h"
#include "shared/settings/Quorprefs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/UdevTestbed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

const std::string kTablet = "/Library/Application Support/Tablet/";

class LinuxDevices : public testing::Test {
protected:
    LinuxDevices() { IOKitBackend::install(iokit_.get()); }
    ~LinuxDevices() override { IOKitBackend::install(nullptr); }

    void setReset(const std::string& value) {
        ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", std::string(quorprefs::kDomain),
                              std::string(quorprefs::kResetDriversOnDigitizerInitialization), "-int", value})
                      .status,
                  0);
    }
    // Lets udev's announcement reach the watchdog, then the relaunch delay pass.
    bool restartsAfter(const std::function<void()>& change) {
        size_t before = vm.workspace().launches().size();
        change();
        bool restarted = RunLoop::main().runUntil([&] {
            Clock::shared().advance(0.25);
            return vm.workspace().launches().size() > before;
        }, 2);
        RunLoop::main().runUntil([] { return false; }, 0.2);
        Clock::shared().advance(0.25);
        if (restarted) {
            EXPECT_EQ(vm.workspace().launches().size(), before + 2) << "one restart";
        }
        return restarted;
    }

    TempDir home_;
    ScopedEnv config_{"XDG_CONFIG_HOME", home_.path()};
    VirtualMachine& vm = VirtualMachine::shared();
    UdevTestbed bed;  // before the facility, whose udev monitor listens in it
    std::unique_ptr<LinuxIOKit> iokit_ = std::make_unique<LinuxIOKit>(vm.backends());
};

}  // namespace

TEST_F(LinuxDevices, TheDigitizersArrivalRestartsTheDriverOncePerRule) {
    TempDir root;  // holds the driver's applications
    ScopedEnv systemRoot("QUORVA_SYSTEM_ROOT", root.path());
    for (const char* app : {"PenTabletDriver.app", "WacomTabletDriver.app"})
        std::filesystem::create_directories(root.path() + kTablet + app + "/Contents/MacOS");
    setReset("1");
    std::string digitizer = bed.add(UdevTestbed::recorded("digitizer"));  // there at start: no restart
    WacomDriverHelper::sharedHelper();
    RunLoop::main().runUntil([] { return false; }, 0.2);
    Clock::shared().advance(1);
    EXPECT_TRUE(vm.workspace().launches().empty());

    bed.remove(digitizer);
    EXPECT_TRUE(restartsAfter([&] { bed.add(UdevTestbed::recorded("digitizer")); }));
    // Removed and back within 5 s of that launch: dropped.
    Clock::shared().advance(2);
    EXPECT_FALSE(restartsAfter([&] {
        bed.remove(digitizer);
        bed.add(UdevTestbed::recorded("digitizer"));
    }));
    Clock::shared().advance(3);
    EXPECT_TRUE(restartsAfter([&] {
        bed.remove(digitizer);
        bed.add(UdevTestbed::recorded("digitizer"));
    }));
}

TEST_F(LinuxDevices, TheBrightnessFloorReadsThePanelsBacklight) {
    EXPECT_EQ(AppDelegate::currentBrightness(), -1.0f) << "no backlight: no reading";
    std::string panel = bed.add(UdevTestbed::recorded("backlight"));  // 5 of 1000
    EXPECT_FLOAT_EQ(AppDelegate::currentBrightness(), 0.005f);
    bed.setAttribute(panel, "brightness", "500");
    EXPECT_FLOAT_EQ(AppDelegate::currentBrightness(), 0.5f);
}

// The watchdog's restart on Linux stops the user's tablet helper and starts it again.
TEST(LinuxTabletDriver, ARestartForceQuitsTheHelperAndLaunchesItAgain) {
    TempDir home, helpers;
    ScopedEnv config("XDG_CONFIG_HOME", home.path());
    std::string helper = helpers.file("pen-helper");
    std::filesystem::copy_file("/bin/sleep", helper);
    Value::Dictionary table{{"PenTabletDriver", Value(Value::Array{Value(helper), Value("60")})}};
    CFPreferencesSetAppValue("TabletDriverPrograms", Value(table), quorprefs::kDomain);
    CFPreferencesAppSynchronize(quorprefs::kDomain);
    LinuxWorkspace workspace;
    WorkspaceBackend::install(&workspace);
    auto helperPids = [&] {
        std::vector<int32_t> pids;
        for (const auto& p : workspace.runningApplications())
            if (p.name == "PenTabletDriver" && p.path.ends_with("/PenTabletDriver")) pids.push_back(p.pid);
        return pids;
    };

    auto first = workspace.launch(kTablet + "PenTabletDriver.app", nullptr);
    ASSERT_TRUE(first);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return helperPids() == std::vector<int32_t>{*first}; }, 5));

    WacomDriverHelper::sharedHelper()->restartDrivers(nullptr);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return helperPids().empty(); }, 5)) << "force-quit";
    Clock::shared().advance(0.25);
    auto relaunched = [&] {
        auto now = helperPids();
        return now.size() == 1 && now[0] != *first;
    };
    EXPECT_TRUE(RunLoop::main().runUntil(relaunched, 5)) << "launched again";
    for (int32_t pid : helperPids()) workspace.terminate(pid, true);
    WorkspaceBackend::install(nullptr);
}
