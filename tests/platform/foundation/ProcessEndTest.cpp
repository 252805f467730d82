/*
 * Checks two ways for a process to end: an exit requested while worker threads and a launched task
 * are still busy must keep its status, and a failed QV_ASSERT must stop the process with a message
 * naming the condition, function and file. The death-test macros run the statement in a child and
 * compare its exit status and error output.
 */
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

// Each case runs in a fresh child process (death tests) and checks how that process ends.

TEST(ProcessEndDeathTest, ExitWithBackgroundWorkRunningEndsWithTheAskedStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 4; ++i)
                dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [] {
                    // These loops never finish, so four threads are still using the run loop, the
                    // centre and the clock while std::exit runs static destructors. A crash at
                    // that point would replace status 3 and fail the test.
                    for (;;) {
                        RunLoop::main().perform([] {});
                        NSNotificationCenter::defaultCenter()->postNotificationName("Busy", nullptr);
                        RunLoop::main().addTimer(Clock::shared().now() + 1, 0, [] {});
                    }
                });
            auto task = std::make_shared<NSTask>();
            task->setLaunchPath("/bin/sleep");
            task->setArguments({"30"});
            task->launch();  // its reaper is waiting when the process ends
            auto timer = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [](NSTimer*) {});
            RunLoop::main().runOnce(0.05);
            task->terminate();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST(ProcessEndDeathTest, FailedAssertionNamesFunctionAndCondition) {
    // The "fast" style forks without starting the test again, so the child shares dir and the log
    // path set below. A child that ran the test afresh would make a directory of its own, and the
    // parent would find no log.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's directory
    TempDir dir;
    ScopedEnv log("QUORVA_LOG", dir.file("log"));
    // A lambda's function name is operator(), which is why the expected text has that and not the
    // variable's name.
    auto InstallHandleSIGTERMFromRunLoop = [] {
        int kq = -1;
        QV_ASSERT(kq >= 0);
    };
    EXPECT_DEATH(InstallHandleSIGTERMFromRunLoop(),
                 "^Assertion failed: \\(kq >= 0\\), function operator\\(\\), file ProcessEndTest\\.cpp, line [0-9]+\\.\n");
    EXPECT_NE(readFile(dir.file("log")).find("3 Assertion failed: (kq >= 0), function operator(), file ProcessEndTest.cpp, line "),
              std::string::npos);
}

static void main_like() {
    void* gASLClient = nullptr;
    // The message must say NULL, so the condition has to be turned into text before the
    // preprocessor expands the macros in it.
    QV_ASSERT(gASLClient != NULL);
}

TEST(ProcessEndDeathTest, AssertionTextIsTheConditionAsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(main_like(), "Assertion failed: \\(gASLClient != NULL\\), function main_like, file ProcessEndTest\\.cpp");
}
