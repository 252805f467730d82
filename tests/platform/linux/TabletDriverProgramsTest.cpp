// The tablet driver's programs on Linux: the user's table of helpers in the settings domain, a
// helper launched for a driver application, and running helpers shown as the drivers they stand for.
#include "platform/linux/TabletDriverPrograms.h"

#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/linux/LinuxWorkspace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

// The driver folder that the tests put in front of application names. It ends in a slash, so a
// name is appended as it is.
const std::string kTablet = "/Library/Application Support/Tablet/";

// Points XDG_CONFIG_HOME at a temporary directory so that the tables written here stay out of the
// user's own settings. The order of the fields matters: config is built from home.path(), so home
// has to be declared first.
class TabletHelpers : public testing::Test {
protected:
    // Replaces the whole table, not single entries: the dictionary is stored as one value under
    // one key and then synchronized, so table() reads what the test has just set.
    void setTable(Value::Dictionary table) {
        CFPreferencesSetAppValue("TabletDriverPrograms", Value(std::move(table)), "com.quorva.quorprefs");
        CFPreferencesAppSynchronize("com.quorva.quorprefs");
    }

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
};

}  // namespace

TEST_F(TabletHelpers, OnlyProgramsByAbsolutePathAndUserUnitsMakeTheTable) {
    EXPECT_TRUE(TabletDriverPrograms::table().empty()) << "no table: no driver programs";
    // Seven entries go in and three come out. An array of strings that starts with an absolute
    // path, a .service name and a single absolute path are kept. A relative path, a number, an
    // array with a non-string in it and an empty array are dropped, each without harm to the
    // others.
    setTable({{"PenTabletDriver", Value(Value::Array{Value("/opt/pen/helper"), Value("--quiet")})},
              {"WacomTabletDriver", Value("tablet-helper.service")},
              {"TabletDriver", Value("/usr/bin/tablet-helper")},
              {"Relative", Value("bin/helper")},
              {"Number", Value(3)},
              {"MixedArray", Value(Value::Array{Value("/bin/true"), Value(1)})},
              {"EmptyArray", Value(Value::Array{})}});
    auto table = TabletDriverPrograms::table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table["PenTabletDriver"].command, (std::vector<std::string>{"/opt/pen/helper", "--quiet"}));
    // A unit entry fills unit and leaves command empty, which is how the two kinds of helper are
    // told apart.
    EXPECT_EQ(table["WacomTabletDriver"].unit, "tablet-helper.service");
    EXPECT_TRUE(table["WacomTabletDriver"].command.empty());
    EXPECT_EQ(table["TabletDriver"].command, std::vector<std::string>{"/usr/bin/tablet-helper"});

    // The application's name without .app is the key into the table. Relative.app has the right
    // form but finds nothing, since its entry was dropped above.
    EXPECT_TRUE(TabletDriverPrograms::helperOfApplication(kTablet + "PenTabletDriver.app"));
    EXPECT_FALSE(TabletDriverPrograms::helperOfApplication(kTablet + "PenTabletDriver")) << "not an application";
    EXPECT_FALSE(TabletDriverPrograms::helperOfApplication(kTablet + "Relative.app"));
}

TEST_F(TabletHelpers, AUnitHelperIsStartedByTheUsersServiceManagerAndFoundByItsCgroup) {
    setTable({{"WacomTabletDriver", Value("tablet-helper.service")}});
    // A service manager of the test's own that notes how it was asked.
    TempDir bin;
    writeFile(bin.file("systemctl"), "#!/bin/sh\necho \"$@\" > " + bin.file("asked") + "\n");
    chmod(bin.file("systemctl").c_str(), 0755);
    // The test's directory comes first in PATH, so its systemctl is found before a real one.
    ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
    LinuxWorkspace workspace;
    ASSERT_TRUE(workspace.launch(kTablet + "WacomTabletDriver.app", nullptr));
    // The script runs in a process of its own, so the file it writes is waited for, at most 5
    // seconds.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::filesystem::exists(bin.file("asked")); }, 5));
    EXPECT_EQ(readFile(bin.file("asked")), "--user start tablet-helper.service\n");

    TempDir proc;
    auto cgroup = [&](int pid, const std::string& line) {
        std::filesystem::create_directories(proc.path() + "/" + std::to_string(pid));
        writeFile(proc.path() + "/" + std::to_string(pid) + "/cgroup", line + "\n");
    };
    cgroup(10, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/tablet-helper.service");
    cgroup(11, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/other.service");
    // Both processes have the same name, path and user, so only the unit at the end of the cgroup
    // path can tell the helper from the other.
    std::vector<ProcessDescription> processes{{10, "helperd", "/usr/libexec/helperd", "", 1000},
                                              {11, "helperd", "/usr/libexec/helperd", "", 1000}};
    TabletDriverPrograms::showHelpersAsDrivers(processes, proc.path());
    EXPECT_EQ(processes[0].name, "WacomTabletDriver");
    // Just the last part of the path changes with the name; the directory stays that of the real
    // program.
    EXPECT_EQ(processes[0].path, "/usr/libexec/WacomTabletDriver");
    EXPECT_EQ(processes[1].name, "helperd");
    EXPECT_EQ(processes[1].path, "/usr/libexec/helperd");
}
