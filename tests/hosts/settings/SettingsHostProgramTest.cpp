// quorva-settings from outside: one host per session, a pane that does not load, and the
// pane-opening script that launches or reaches the host and answers once the pane is loaded.
#include "platform/foundation/NSAppleScript.h"
#include "platform/foundation/ControlClient.h"
#include "tests/hosts/settings/PaneHostFixture.h"

#include <nlohmann/json.hpp>

#include <signal.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kOpenPaneScript =
    "tell application \"System Preferences\"\n"
    " activate\n"
    " set current pane to pane \"com.quorva.Quorva-System\"\n"
    " end tell\n";

class SettingsHostProgram : public PaneHost {
protected:
    ScopedEnv machine{"QUORVA_VM_DIR", dir.file("vm")};
    std::string socket = dir.file("vm") + "/quorva-settings.sock";

    // Every host the test started, also those that the script launched, ends with the test.
    ~SettingsHostProgram() override {
        for (int pid : hostPids()) kill(pid, SIGKILL);
    }
    // The hosts in the machine's process table that still run. (Read from the state file: asking
    // quorva-vm would wait for this process's own controls, which are not served meanwhile.)
    std::vector<int> hostPids() {
        std::vector<int> pids;
        json state = json::parse(readFile(dir.file("vm") + "/state.json"), nullptr, false);
        for (const auto& p : state.value("processes", json::array()))
            if (p.value("name", "") == "quorva-settings" && kill(p.value("pid", 0), 0) == 0) pids.push_back(p["pid"]);
        return pids;
    }
    bool hostAnswers() {
        auto answer = ControlClient::request(socket, {{"command", "ping"}}, 5);
        return answer && answer->value("ok", false);
    }
    bool waitForHost() {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (hostAnswers()) return true;
            usleep(10000);
        }
        return false;
    }
    size_t linesContaining(const std::string& text) {
        size_t n = 0;
        for (const auto& line : logLines()) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(SettingsHostProgram, ASecondLaunchHandsItsPaneToTheRunningHostAndEnds) {
    fs::create_directories(dir.file("data") + "/quorva/panes/Broken.prefPane/Contents");
    writeFile(dir.file("data") + "/quorva/panes/Broken.prefPane/Contents/Info.plist", "not a property list");
    ChildProcess host({programPath("quorva-settings"), "--pane", dir.file("data") + "/quorva/panes/Broken.prefPane"},
                      {.stdoutFile = std::nullopt, .discardStderr = true});
    ASSERT_TRUE(waitForHost());
    EXPECT_EQ(linesContaining("Cannot load the pane"), 1u);  // and the host goes on
    EXPECT_EQ(storedSetting("KeyRepeat"), std::nullopt);

    ProgramResult second = runProgram({programPath("quorva-settings"), "--pane", kQuorvaPaneID});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(storedSetting("KeyRepeat"), "0");  // the running host loaded the pane before answering
    EXPECT_EQ(hostPids(), std::vector<int>{host.pid()});
    EXPECT_EQ(json::parse(readFile(dir.file("vm") + "/state.json")).value("frontPid", 0), host.pid());  // activated

    ProgramResult unknown = runProgram({programPath("quorva-settings"), "--pane", "com.quorva.Nowhere"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("No settings pane \"com.quorva.Nowhere\""), std::string::npos) << unknown.err;
    EXPECT_TRUE(host.isRunning());
    EXPECT_TRUE(hostAnswers());
}

TEST_F(SettingsHostProgram, ThePaneOpeningScriptAnswersOnceTheLaunchedHostHasLoadedThePane) {
    ASSERT_FALSE(hostAnswers());
    NSAppleScript script(kOpenPaneScript);
    Value::Dictionary error;
    EXPECT_NE(script.executeAndReturnError(&error), nullptr) << Value(error);
    // Loaded, not merely launched: the pane's main view has loaded and written its defaults.
    EXPECT_EQ(storedSetting("KeyRepeat"), "0");
    ASSERT_EQ(hostPids().size(), 1u);

    // A second request reaches the same host.
    EXPECT_NE(NSAppleScript(kOpenPaneScript).executeAndReturnError(&error), nullptr) << Value(error);
    EXPECT_EQ(hostPids().size(), 1u);
}

}  // namespace

TEST(SettingsHostSession, ALinkPlantedAsItsLockIsNotFollowed) {
    TempDir dir;
    std::string runtime = dir.file("runtime"), victim = dir.file("created-by-the-host");
    mkdir(runtime.c_str(), 0700);
    ASSERT_EQ(symlink(victim.c_str(), (runtime + "/quorva-settings.lock").c_str()), 0);
    ScopedEnv home("HOME", dir.path());
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    ChildProcess host({programPath("quorva-settings")}, ChildProcess::Options{.stdoutFile = dir.file("out")});
    usleep(1500000);
    EXPECT_TRUE(host.isRunning()) << "the host runs on its own";
    EXPECT_FALSE(fs::exists(victim));
}
