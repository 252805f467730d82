#include "shared/settings/CommandRunner.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <thread>

namespace {

TEST(CommandRunner, ReturnsTheShellsStandardOutputWhenItIsUtf8) {
    struct Case {
        const char* line;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        {"printf 'a  b\\n'", "a  b\n"},
        {"echo out; echo 'kept apart' >&2", "out\n"},
        {"printf 'caf\\303\\251'", "caf\xC3\xA9"},
        {"exit 3", ""},
        {"printf '1\\377'", std::nullopt},
        {"echo \"$0\" | tr -d '\\n'; printf '|%s' \"$#\"", "/bin/sh|0"},  // the line is the only argument
    };
    for (const Case& c : cases) EXPECT_EQ(quorprefs::runCommand(c.line, nullptr), c.output) << c.line;
}

TEST(CommandRunner, HandlerHasRunOnceWithTheEndedTaskWhenTheRunnerReturns) {
    std::atomic<int> calls{0};
    int status = -1;
    auto output = quorprefs::runCommand("echo done; exit 3", [&](NSTask* task) {
        ++calls;
        status = task->terminationStatus();
    });
    EXPECT_EQ(output, "done\n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 3);
}

// No process means the task machinery never calls the handler; the runner must, or a caller's
// cleanup (the marker's in-progress flag) would never happen.
TEST(CommandRunner, HandlerRunsAlsoWhenTheProgramCannotStart) {
    int calls = 0;
    std::thread::id thread;
    auto result = quorprefs::executeProgram("/nonexistent/sh", {"-c", "echo 1"}, [&](NSTask* task) {
        ++calls;
        thread = std::this_thread::get_id();
        EXPECT_FALSE(task->isRunning());
    });
    EXPECT_EQ(result.output, std::nullopt);
    EXPECT_NE(result.failure.find("/nonexistent/sh"), std::string::npos) << result.failure;
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(CommandRunner, KeepsTheCommandsMessagesAndStatusForTheCaller) {
    testing::internal::CaptureStderr();
    auto result = quorprefs::executeCommand("echo out; echo 'one' >&2; echo 'two' >&2; exit 4", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing reaches the process's own stream";
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errorOutput, "one\ntwo\n");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.failure, "");
}

TEST(CommandRunner, EndlessOutputIsCutShortAndItsCommandEnded) {
    auto result = quorprefs::executeCommand("yes 1; echo unreachable >&2", nullptr);
    EXPECT_EQ(result.output, std::nullopt);
    EXPECT_NE(result.failure.find("bytes of output"), std::string::npos) << result.failure;
    EXPECT_EQ(result.status, 128 + SIGKILL);
    EXPECT_EQ(result.errorOutput, "");
}

}  // namespace
