// The installed tree from outside: this build installed with `cmake --install` into a folder of the
// test's own, as `make install` does. What the tree holds, the paths written into it, its programs
// running from there on a shared virtual machine, and the validators of its desktop files and unit.
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InstalledTree.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kAgentInTree = "/lib/quorva/Clavora.app/Contents/MacOS/Clavora";
const std::string kUserTools[] = {"quorva-defaults", "quorva-display", "quorva-notify", "quorva-settings"};

// The value of the first "Key=" line of a desktop entry or unit.
std::string entryValue(const std::string& file, const std::string& key) {
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

// Where the dynamic linker finds the platform library for that program or module (ldd's answer,
// links resolved); empty when it finds none.
std::string linkedPlatformLibrary(const std::string& path) {
    const std::string named = "libquorva-platform.so => ";
    std::istringstream lines(runProgram({"ldd", path}).out);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(named);
        if (at == std::string::npos) continue;
        std::string found = line.substr(at + named.size(), line.rfind(" (") - at - named.size());
        std::error_code ec;
        return fs::canonical(found, ec).string();
    }
    return {};
}

bool isExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool isELF(const std::string& path) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
    return std::string_view(magic, sizeof magic) == "\x7f" "ELF";
}

class InstalledTree : public testing::Test {
protected:
    TempDir dir;
    std::string dest = dir.file("dest");

    void installFor(const std::string& prefix) {
        ProgramResult result = installBuild(prefix, dest);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
};

TEST_F(InstalledTree, HoldsTheProgramsTheBundlesAndTheSessionFiles) {
    installFor("/usr");
    struct Part {
        std::string path;  // under DESTDIR
        bool executable;
    };
    std::vector<Part> parts = {
        {"usr" + kAgentInTree, true},
        {"usr/lib/quorva/Clavora.app/Contents/Info.plist", false},
        {"usr/lib/quorva/Quorva-System.prefPane/Contents/MacOS/Quorva-System", false},  // loaded, never run
        {"usr/lib/quorva/Quorva-System.prefPane/Contents/Info.plist", false},
        {"usr/lib/quorva/lib/libquorva-platform.so", false},
        {"usr/lib/quorva/lib/libquorva-x11.so", false},  // the live backend, loaded when chosen
        {"etc/xdg/autostart/clavora.desktop", false},
        {"usr/lib/systemd/user/clavora.service", false},
        {"usr/lib/udev/rules.d/70-quorva-uinput.rules", false},
        {"usr/share/applications/quorva-settings.desktop", false},
        {"usr/share/icons/hicolor/scalable/apps/quorva-settings.svg", false},
        {"usr/share/man/man1/Clavora.1.gz", false},
        {"usr/share/doc/quorva/copyright", false},
        {"usr/share/doc/quorva/changelog.gz", false},
    };
    for (const auto& tool : kUserTools) {
        parts.push_back({"usr/bin/" + tool, true});
        parts.push_back({"usr/share/man/man1/" + tool + ".1.gz", false});
    }
    for (const auto& part : parts) {
        SCOPED_TRACE(part.path);
        std::string path = dest + "/" + part.path;
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(isExecutable(path), part.executable);
    }
    // The virtual machine's programs are a component of their own.
    EXPECT_EQ(filesUnder(dest + "/usr/bin"), std::set<std::string>(std::begin(kUserTools), std::end(kUserTools)));
    // Each bundle whole, with what the build drew into its Resources.
    for (const std::string bundle : {"Clavora.app", "Quorva-System.prefPane"}) {
        SCOPED_TRACE(bundle);
        std::string resources = "/" + bundle + "/Contents/Resources";
        EXPECT_EQ(filesUnder(dest + "/usr/lib/quorva" + resources), filesUnder(QUORVA_BUILD_DIR + resources));
    }
}

TEST_F(InstalledTree, TheVirtualMachinesProgramsInstallAsTheirOwnComponent) {
    ProgramResult result = installBuild("/usr", dest, "vm-tools");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(filesUnder(dest), (std::set<std::string>{
                                    "usr/bin/quorva-vm", "usr/bin/quorva-vm-app", "usr/bin/quorva-vm-peer",
                                    "usr/bin/quorva-vm-text", "usr/share/man/man1/quorva-vm.1.gz",
                                    "usr/share/man/man1/quorva-vm-app.1.gz", "usr/share/man/man1/quorva-vm-peer.1.gz",
                                    "usr/share/man/man1/quorva-vm-text.1.gz"}));
}

TEST_F(InstalledTree, ThePathsWrittenIntoItFollowThePrefixAndItsProgramsLinkTheInstalledLibrary) {
    struct Case {
        std::string prefix;
        std::string autostart;  // the system configuration folder's, for that prefix
    };
    const Case cases[] = {
        {"/usr", "/etc/xdg/autostart"},
        {"/opt/quorva", "/opt/quorva/etc/xdg/autostart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        fs::remove_all(dest);
        installFor(c.prefix);
        const std::string agent = c.prefix + kAgentInTree;
        const std::string named[][3] = {
            {c.autostart + "/clavora.desktop", "Exec", agent},
            {c.prefix + "/lib/systemd/user/clavora.service", "ExecStart", agent},
            {c.prefix + "/share/applications/quorva-settings.desktop", "Exec", c.prefix + "/bin/quorva-settings"},
        };
        for (const auto& [file, key, program] : named) {
            SCOPED_TRACE(file);
            EXPECT_EQ(entryValue(dest + file, key), program);
            EXPECT_TRUE(isExecutable(dest + program));
        }
        // Nothing installed points back into the build: no text names it, and every program and
        // bundle loads the platform library from the installed tree.
        const std::string library = dest + c.prefix + "/lib/quorva/lib/libquorva-platform.so";
        for (const auto& file : filesUnder(dest)) {
            SCOPED_TRACE(file);
            std::string path = dest + "/" + file;
            if (!isELF(path)) {
                EXPECT_EQ(readFile(path).find(QUORVA_BUILD_DIR), std::string::npos);
            } else if (path != library) {
                EXPECT_EQ(linkedPlatformLibrary(path), library);
            }
        }
    }
}

TEST_F(InstalledTree, ItsDesktopEntriesAndUserUnitPassTheirValidators) {
    // Installed at its prefix itself, so that the unit's ExecStart names a program that exists.
    const std::string prefix = dir.file("prefix");
    ProgramResult installed = installBuild(prefix, "");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path()};  // the user manager's, for the user unit
    const std::vector<std::string> checks[] = {
        {"desktop-file-validate", prefix + "/etc/xdg/autostart/clavora.desktop"},
        {"desktop-file-validate", prefix + "/share/applications/quorva-settings.desktop"},
        {"systemd-analyze", "verify", "--user", prefix + "/lib/systemd/user/clavora.service"},
    };
    for (const auto& check : checks) {
        SCOPED_TRACE(check.back());
        ProgramResult result = runProgram(check);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out + result.err, "");  // not even a hint or a warning
    }
}

// The installed agent and settings host on a shared virtual machine, driven from outside with the
// build's quorva-vm, with a private bus, home and stand-in system root.
class InstalledPrograms : public InstalledTree {
protected:
    void SetUp() override { installFor("/usr"); }
    ~InstalledPrograms() override {
        for (const auto& process : processes())
            if (process.value("name", "") == "quorva-settings") kill(process.value("pid", 0), SIGKILL);
    }

    json status() {
        json parsed = json::parse(runProgram({programPath("quorva-vm"), "status"}).out, nullptr, false);
        return parsed.is_object() ? parsed : json::object();
    }
    json processes() { return status().value("processes", json::array()); }
    std::string pathOf(const std::string& processName) {
        for (const auto& process : processes())
            if (process.value("name", "") == processName) return process.value("path", "");
        return {};
    }
    bool panelVisible() {
        for (const auto& window : status().value("windows", json::array()))
            if (window.value("process", "") == "Clavora" && window.value("visible", false)) return true;
        return false;
    }
    bool eventually(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, 20); }

    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv data{"XDG_DATA_HOME", dir.file("data")};  // no panes of the user's own
    ScopedEnv vmDir{"QUORVA_VM_DIR", dir.file("vm")};
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};
    ScopedEnv display{"DISPLAY", ""};
    PrivateBus bus;
};

TEST_F(InstalledPrograms, TheAgentShowsItsPanelAndOpensTheInstalledPaneInTheInstalledHost) {
    fs::create_directories(dir.file("vm"));
    ChildProcess agent({dest + "/usr" + kAgentInTree}, {.stdoutFile = dir.file("agent.out")});
    ASSERT_TRUE(eventually([&] { return panelVisible(); })) << "the installed agent never showed its panel";
    EXPECT_EQ(pathOf("Clavora"), dest + "/usr" + kAgentInTree);

    ProgramResult clicked = runProgram({programPath("quorva-vm"), "click", "--title", "Keyboard settings…"});
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    ASSERT_TRUE(eventually([&] { return !pathOf("quorva-settings").empty(); })) << "no settings host started";
    EXPECT_EQ(pathOf("quorva-settings"), dest + "/usr/bin/quorva-settings");
    // The host shows the installed pane: its controls answer.
    EXPECT_TRUE(eventually([&] {
        return runProgram({programPath("quorva-vm"), "read", "--outlet", "transparancySlider", "--process",
                           "quorva-settings"})
                   .status == 0;
    }));
}

}  // namespace
