// The agent and the settings host with the pane, as two processes on one machine and one private
// bus, driven and read only from outside (quorva-vm): the pane's slider reaches the agent's panel,
// the agent's menu opens the host on its tab, and the pane's reset button restores the panel and
// ends the agent.
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MachineEventLines.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>

namespace {

using nlohmann::json;

const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";

// Each test gets its own temporary directory, virtual machine and bus, so nothing carries over
// from one test to the next. Member order matters: the directory comes first because the paths
// below are built from it, and the environment is set before the bus and the child processes
// start. The tests act through quorva-vm commands and then poll its status until the expected
// state appears, since the effects arrive from other processes.
class PaneAndAgent : public testing::Test {
protected:
    TempDir dir;
    std::string machine = dir.file("vm");
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv data{"XDG_DATA_HOME", dir.file("data")};
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};
    ScopedEnv display{"DISPLAY", ""};
    PrivateBus bus;
    std::unique_ptr<ChildProcess> agent;

    // The body runs before any member is destroyed, so the machine's directory and its state file
    // can still be read here.
    ~PaneAndAgent() override {
        // The host may have been launched by the agent rather than by the test.
        json state = json::parse(readFile(machine + "/state.json"), nullptr, false);
        // Parsing without exceptions yields a discarded value for a missing or broken file, and
        // that is not an object either.
        if (!state.is_object()) return;
        for (const auto& p : state.value("processes", json::array()))
            if (p.value("name", "") == "quorva-settings") kill(p.value("pid", 0), SIGKILL);
    }

    ProgramResult vm(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), programPath("quorva-vm"));
        return runProgram(arguments);
    }
    // Gives the first window listed for the process, or nothing if it has none.
    std::optional<json> window(const std::string& process) {
        json status = json::parse(vm({"status"}).out, nullptr, false);
        if (!status.is_object()) return std::nullopt;  // no machine yet
        for (const auto& w : status.value("windows", json::array()))
            if (w.value("process", "") == process) return w;
        return std::nullopt;
    }
    // Keeps the main run loop turning while it waits, for at most 20 seconds, and returns false if
    // the condition never held.
    bool eventually(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, 20); }
    // Waits rather than sampling once; a window that does not exist yet counts as not visible.
    bool visible(const std::string& process) {
        return eventually([&] { return window(process).value_or(json::object()).value("visible", false); });
    }
    void startAgent() {
        agent = std::make_unique<ChildProcess>(std::vector<std::string>{kAgent}, ChildProcess::Options{.stdoutFile = dir.file("out")});
        ASSERT_TRUE(visible("Clavora")) << "the agent's panel did not show";
    }
    // A failed read becomes an empty object, so value() returns the caller's default instead of
    // throwing. Callers pick a default that cannot satisfy their check.
    json read(const std::vector<std::string>& control) {
        std::vector<std::string> arguments{"read"};
        arguments.insert(arguments.end(), control.begin(), control.end());
        arguments.insert(arguments.end(), {"--process", "quorva-settings"});
        json reading = json::parse(vm(arguments).out, nullptr, false);
        return reading.is_object() ? reading : json::object();
    }
};

TEST_F(PaneAndAgent, TheTransparencySliderInTheHostSetsTheAgentsPanelOpacity) {
    startAgent();
    ChildProcess host({programPath("quorva-settings"), "--pane", "com.quorva.Quorva-System"});
    ASSERT_TRUE(visible("quorva-settings"));

    ProgramResult moved = vm({"set-value", "--outlet", "transparancySlider", "0.5", "--process", "quorva-settings"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    // The opacity is one minus the transparency, so 0.5 gives 0.5. A missing window reads as 1.0,
    // which is 0.5 off and keeps the wait going.
    EXPECT_TRUE(eventually([&] { return std::abs(window("Clavora").value_or(json::object()).value("alpha", 1.0) - 0.5) < 1e-6; }));
}

TEST_F(PaneAndAgent, TheAgentsDisplaySettingsItemOpensTheHostOnTheDisplayTab) {
    startAgent();
    ProgramResult clicked = vm({"click", "--title", "Display settings\u2026"});
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    ASSERT_TRUE(visible("quorva-settings"));
    // The host's window can show before its tab is switched, so the state is polled.
    EXPECT_TRUE(eventually([&] { return read({"--title", "Display"}).value("state", 0) == 1; }));
    EXPECT_EQ(read({"--title", "Keyboard"}).value("state", 1), 0);
}

TEST_F(PaneAndAgent, TheResetButtonShowsThePanelWhereItStartedAndEndsTheAgent) {
    startAgent();
    // Taken before the panel is hidden, as the reference for the frame compared at the end.
    json started = *window("Clavora");
    ASSERT_EQ(vm({"hotkey", "cmd+shift+m"}).status, 0);  // hidden by the user
    // Defaults to visible, so a missing window is not mistaken for a hidden one.
    ASSERT_TRUE(eventually([&] { return !window("Clavora").value_or(json::object()).value("visible", true); }));

    ChildProcess host({programPath("quorva-settings"), "--pane", "com.quorva.Quorva-System"});
    ASSERT_TRUE(visible("quorva-settings"));
    ProgramResult clicked = vm({"click", "--title", "Reset Keyboard Window", "--process", "quorva-settings"});
    ASSERT_EQ(clicked.status, 0) << clicked.err;

    ASSERT_TRUE(eventually([&] { return !agent->isRunning(); }));
    EXPECT_EQ(agent->wait(), 0);
    // The agent has ended by now, so the panel's last state is taken from the machine's event
    // record rather than from its live status.
    auto shown = machineEventLines(machine, "window");
    std::erase_if(shown, [](const json& e) { return e.value("process", "") != "Clavora"; });
    ASSERT_FALSE(shown.empty());
    // The hotkey hid the panel earlier, so a visible last event means it was shown again before
    // the agent ended.
    EXPECT_TRUE(shown.back().value("visible", false));
    EXPECT_EQ(shown.back()["frame"], started["frame"]);
}

}  // namespace
