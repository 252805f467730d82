// The start-up sequence in-process, on the virtual clock, with a stand-in for the hand-over to the
// application framework where the test needs one.
#include "agent/AgentStartup.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// What the stand-in for NSApplicationMain was given.
struct HandOver {
    int argc = -1;
    const char* const* argv = nullptr;
    double clockAt = 0;
};
HandOver handOver;

int recordHandOver(int argc, const char* const* argv) {
    handOver = {argc, argv, Clock::shared().now()};
    return 42;
}

// Runs the start-up with the log going to a fresh file, as a process would.
class Startup : public testing::Test {
protected:
    std::vector<std::string> run(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "Clavora");
        writeFile(logPath_, "");
        status_ = clavora::main(int(arguments.size()), arguments.data(), recordHandOver);
        EXPECT_EQ(handOver.argv, arguments.data());
        EXPECT_EQ(handOver.argc, int(arguments.size()));
        closeLog();
        return lines(readFile(logPath_));
    }
    std::vector<std::string> log() const { return lines(readFile(logPath_)); }
    // A process opens its log client once; here each run opens one.
    static void closeLog() {
        asl_close(gASLClient);
        asl_free(gASLMessage);
        gASLClient = nullptr;
        gASLMessage = nullptr;
    }
    void TearDown() override { closeLog(); }

    TempDir dir_;
    std::string logPath_ = dir_.file("log");
    ScopedEnv logEnv_{"QUORVA_LOG", logPath_};
    int status_ = -1;
};

struct LogCase {
    std::vector<const char*> arguments;
    std::vector<std::string> middle;  // between "Start" and "NSApplicationMain"
    double slept = 0;                 // seconds on the platform clock before the hand-over
};

}  // namespace

TEST_F(Startup, LogsItsLinesInOrderAtInfoAndSleepsOnlyWhenAskedFor) {
    const LogCase cases[] = {
        {{}, {"6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--NODELAY", "--NoCleanExit"}, {"6 Not delaying", "6 Not installing SIGTERM handler"}},
        {{"--nocleanexit", "--CLEANEXIT"}, {"6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--delay", "--nodelay"}, {"6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--nodelay", "--DELAY"}, {"6 Delaying", "6 Installing SIGTERM handler"}, 3.0},
        {{"--force", "--NOFORCE", "--wait"}, {"6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--nowait", "--wait"}, {"6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"--nowait"},
         {"6 Not waiting for CGSessionCopyCurrentDictionary", "6 Not delaying", "6 Installing SIGTERM handler"}},
        {{"login", "--nowait", "-delay", "--delay=1", ""},
         {"6 Unrecognised argument 'login'", "6 Unrecognised argument '-delay'", "6 Unrecognised argument '--delay=1'",
          "6 Unrecognised argument ''", "6 Not waiting for CGSessionCopyCurrentDictionary", "6 Not delaying",
          "6 Installing SIGTERM handler"}},
        // Arguments are data: a format in one is written as it is, a line feed stays inside its line.
        {{"%s%n%s", "two\nlines"},
         {"6 Unrecognised argument '%s%n%s'", "6 Unrecognised argument 'two\\nlines'", "6 Not delaying",
          "6 Installing SIGTERM handler"}},
    };
    for (const LogCase& c : cases) {
        std::vector<std::string> want = {"6 Start"};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.insert(want.end(), {"6 NSApplicationMain", "6 Stop"});
        std::string label = "arguments:";
        for (const char* a : c.arguments) label += std::string(" [") + a + "]";
        double start = Clock::shared().now();
        EXPECT_EQ(run(c.arguments), want) << label;
        EXPECT_EQ(handOver.clockAt - start, c.slept) << label;
        EXPECT_EQ(status_, 42) << label;
    }
}

TEST_F(Startup, TheApplicationSeesEveryArgumentUnchanged) {
    // The framework's own hand-over. This test program has no main interface description; the
    // application runs until the queued stop, and the hand-over's return ends the start-up.
    RunLoop::main().perform([] { NSApplication::sharedApplication()->stop(nullptr); });
    std::vector<const char*> argv = {"Clavora", "login", "--NOWAIT", "two\nlines", "--nocleanexit"};
    int status = clavora::main(int(argv.size()), argv.data(), NSApplicationMain);
    EXPECT_EQ(NSProcessInfo::processInfo()->arguments(),
              (std::vector<std::string>{"Clavora", "login", "--NOWAIT", "two\nlines", "--nocleanexit"}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log().back(), "6 Stop");
}

TEST_F(Startup, SIGTERMBeforeTheRunLoopRunsEndsTheProcessThroughTerminate) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child logs into this test's file
    EXPECT_EXIT(
        {
            const char* argv[] = {"Clavora"};
            clavora::main(1, argv, [](int, const char* const*) {
                kill(getpid(), SIGTERM);  // pending in the queue until the loop serves it
                NSApplication::sharedApplication()->run();
                return 3;
            });
        },
        testing::ExitedWithCode(0), "");
    auto logged = log();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "6 Got SIGTERM");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "6 Stop"), 0);
}
