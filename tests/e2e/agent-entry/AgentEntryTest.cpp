// The built agent from outside: its log lines, how it ends on SIGTERM, and what its start-up
// assertions say, read from the QUORVA_LOG file of a temporary home. The agent runs on a machine of
// its own in the same folder, where its panel's start-up show says that launching has finished.
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kAgent = std::string(QUORVA_BUILD_DIR) + "/Clavora.app/Contents/MacOS/Clavora";

constexpr int kKilledBy = 128;  // ChildProcess: 128 + signal

class Agent : public testing::Test {
protected:
    void start(std::vector<std::string> arguments) {
        // The program's own path goes first, as argument zero; the tests pass only what follows
        // it.
        arguments.insert(arguments.begin(), kAgent);
        agent_ = std::make_unique<ChildProcess>(arguments, ChildProcess::Options{.stdoutFile = dir_.file("out")});
    }
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::istringstream in(readFile(dir_.file("log")));
        // Reads the file afresh on each call, since the agent goes on writing while a test waits.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool logged(const std::string& line) const {
        auto lines = log();
        // Compares whole lines, with the number that starts each of them.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool waitForLine(const std::string& line, double seconds = 20) {
        return RunLoop::main().runUntil([&] { return logged(line); }, seconds);
    }
    std::string makeDirectory(const std::string& name) const {
        std::string path = dir_.file(name);
        // Runs while the members below are initialised, so it relies on dir_ being declared before
        // them.
        mkdir(path.c_str(), 0700);
        return path;
    }
    // The application controller has launched: the panel has had its start-up show on the machine.
    bool waitForLaunch(double seconds = 20) {
        return RunLoop::main().runUntil([&] { return panelShown(); }, seconds);
    }
    bool panelShown() const {
        std::istringstream in(readFile(dir_.file("vm/events.jsonl")));
        for (std::string line; std::getline(in, line);) {
            // Parses without exceptions: a last line that is still being written gives a discarded
            // value, which is no object and is passed over until the next poll.
            auto event = nlohmann::json::parse(line, nullptr, false);
            // Any such event in the history counts, so the answer stays true even if the panel is
            // hidden later.
            if (event.is_object() && event.value("kind", "") == "window" && event.value("process", "") == "Clavora" &&
                event.value("visible", false))
                return true;
        }
        return false;
    }
    // The exit status, or 128 + signal; -1 when the agent is still running after the time-out.
    int waitForEnd(double seconds = 20) {
        // No exit status or signal sum is negative, so -1 cannot be mistaken for an ending.
        if (!RunLoop::main().runUntil([&] { return !agent_->isRunning(); }, seconds)) return -1;
        return agent_->wait();
    }
    // The start-up lines: everything up to and with "NSApplicationMain".
    std::vector<std::string> startupLines() {
        // A function that returns a value cannot use ASSERT. When the line never comes, the whole
        // log is returned, so the caller's comparison prints what was there.
        EXPECT_TRUE(waitForLine("6 NSApplicationMain"));
        auto lines = log();
        auto end = std::find(lines.begin(), lines.end(), "6 NSApplicationMain");
        if (end != lines.end()) ++end;
        return {lines.begin(), end};
    }

    // The child inherits these variables, so they are set before a test calls start. agent_ comes
    // last and is therefore destroyed first, while the folder and the variables still stand.
    TempDir dir_;
    ScopedEnv log_{"QUORVA_LOG", dir_.file("log")};
    ScopedEnv home_{"HOME", dir_.path()};
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_.file("config")};
    ScopedEnv machine_{"QUORVA_VM_DIR", makeDirectory("vm")};
    ScopedEnv root_{"QUORVA_SYSTEM_ROOT", makeDirectory("root")};  // no marker and no opener: shown at start
    ScopedEnv display_{"DISPLAY", ""};
    std::unique_ptr<ChildProcess> agent_;
};

struct StartupCase {
    std::vector<std::string> arguments;
    std::vector<std::string> middle;  // between "Start" and "NSApplicationMain"
};

const std::vector<std::string> kDefaultMiddle = {"6 Not delaying", "6 Installing SIGTERM handler"};

}  // namespace

TEST_F(Agent, LogsTheStartUpLinesInOrderForEachArgumentVector) {
    // Upper and lower case count the same, and of two opposite options the later wins: "--delay",
    // "--nodelay" gives "Not delaying". Unrecognised arguments are logged ahead of the waiting
    // line wherever they stand. Percent signs come through unchanged, and a line break is written
    // as a backslash and an n, which keeps one entry on one line.
    const StartupCase cases[] = {
        {{}, kDefaultMiddle},
        {{"--NOCLEANEXIT", "--CleanExit", "--NoWait"},
         {"6 Not waiting for CGSessionCopyCurrentDictionary", "6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--delay", "--nodelay", "--nowait", "--wait"}, kDefaultMiddle},
        {{"--force", "--noforce"}, kDefaultMiddle},
        {{"login"}, {"6 Unrecognised argument 'login'", "6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"one", "--nowait", "%s%s%n", "two\nlines"},
         {"6 Unrecognised argument 'one'", "6 Unrecognised argument '%s%s%n'", "6 Unrecognised argument 'two\\nlines'",
          "6 Not waiting for CGSessionCopyCurrentDictionary", "6 Not delaying", "6 Installing SIGTERM handler"}},
    };
    for (const StartupCase& c : cases) {
        // Emptied for each round; otherwise the previous agent's "NSApplicationMain" would end the
        // wait at once.
        writeFile(dir_.file("log"), "");
        start(c.arguments);
        std::vector<std::string> want = {"6 Start"};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.push_back("6 NSApplicationMain");
        std::string label = "arguments:";
        for (const auto& a : c.arguments) label += " [" + a + "]";
        EXPECT_EQ(startupLines(), want) << label;
        agent_->sendSignal(SIGTERM);
        // Also makes sure that this agent is gone before the next round empties the log and starts
        // another.
        EXPECT_EQ(waitForEnd(), 0) << label;
    }
}

TEST_F(Agent, DelaysThreeSecondsBeforeInstallingTheHandler) {
    start({"--DELAY"});
    // "Delaying" takes the place of "Not delaying" and comes before the handler's line; the 20 s
    // wait leaves room for the pause.
    EXPECT_EQ(startupLines(), (std::vector<std::string>{"6 Start", "6 Delaying", "6 Installing SIGTERM handler",
                                                       "6 NSApplicationMain"}));
    agent_->sendSignal(SIGTERM);
    EXPECT_EQ(waitForEnd(), 0);
}

TEST_F(Agent, SIGTERMQuitsThroughTheApplicationsTerminationPath) {
    start({"login", "--NOWAIT", "two\nlines"});
    // Waits for the panel rather than for a log line, so the signal reaches an application that
    // has finished launching.
    ASSERT_TRUE(waitForLaunch());
    agent_->sendSignal(SIGTERM);
    // SIGTERM is ignored as a signal: only terminate: ends the process with status 0.
    EXPECT_EQ(waitForEnd(), 0);
    auto lines = log();
    ASSERT_FALSE(lines.empty());
    // Being the last line, it shows that nothing is logged between the signal's arrival and the
    // end.
    EXPECT_EQ(lines.back(), "6 Got SIGTERM");
    EXPECT_FALSE(logged("6 Stop"));
}

TEST_F(Agent, WithoutCleanExitSIGTERMKillsTheProcess) {
    start({"--nocleanexit"});
    EXPECT_EQ(startupLines(), (std::vector<std::string>{"6 Start", "6 Not delaying", "6 Not installing SIGTERM handler",
                                                       "6 NSApplicationMain"}));
    ASSERT_TRUE(waitForLaunch());
    agent_->sendSignal(SIGTERM);
    // With no handler installed the signal's default action applies, so the result is 128 + 15 =
    // 143 instead of 0.
    EXPECT_EQ(waitForEnd(), kKilledBy + SIGTERM);
    EXPECT_FALSE(logged("6 Got SIGTERM"));
    EXPECT_FALSE(logged("6 Stop"));
}

TEST_F(Agent, AFailingKernelQueueStopsTheStartUpWithTheAssertion) {
    // Set before start, because the child takes its environment when it is created.
    ScopedEnv fault("QUORVA_FAULT_KQUEUE", "1");
    start({});
    // A failed assertion aborts the process: 128 + 6 = 134.
    EXPECT_EQ(waitForEnd(), kKilledBy + SIGABRT);
    auto lines = log();
    // "Start", "Not delaying", the handler's line and the assertion; "NSApplicationMain" is never
    // reached.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "6 Installing SIGTERM handler");
    // Searching backwards from position 0 can match only at the start, which leaves the file and
    // line at the end of the message open.
    EXPECT_EQ(lines[3].rfind("3 Assertion failed: (kq >= 0), function InstallHandleSIGTERMFromRunLoop, file ", 0), 0u)
        << lines[3];
}
