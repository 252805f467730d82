/*
 * Runs short shell commands through NSTask and checks launching, pipes, termination and waiting.
 * Most tests build a task with shellTask, attach pipes, launch it, read the output to its end and
 * then wait for the exit. Background reads deliver on the main run loop, so those tests must turn
 * it, whereas the termination handler runs on a thread of its own. Commands that would run on are
 * ended by the test that started them.
 */
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Copies the bytes unchanged, so that output can be compared with a string literal.
std::string text(const Value::Data& data) { return std::string(data.begin(), data.end()); }

// Returns the task unlaunched, because pipes and handlers have to be set before launch().
std::shared_ptr<NSTask> shellTask(const std::string& command) {
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath("/bin/sh");
    task->setArguments({"-c", command});
    return task;
}

}  // namespace

TEST(NSTask, ShellCommandWithPipeRunsItsHandlerOnceBeforeWaitReturns) {
    auto task = shellTask("printf 'hello\\n'; exit 3");
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    // Atomic because the handler writes them on its own thread while this one reads them.
    std::atomic<int> calls{0};
    std::atomic<bool> onOwnThread{false};
    task->setTerminationHandler([&](NSTask* t) {
        onOwnThread = !RunLoop::isMainThread();
        // The delay gives a wait that does not include the handler time to return early, which
        // would leave calls at 0 below.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // wait must not overtake it
        EXPECT_EQ(t->terminationStatus(), 3);
        ++calls;
    });
    std::string error;
    ASSERT_TRUE(task->launch(&error)) << error;
    EXPECT_GT(task->processIdentifier(), 0);
    EXPECT_EQ(text(pipe->fileHandleForReading()->readDataToEndOfFile()), "hello\n");
    task->waitUntilExit();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onOwnThread);
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 3);
    // A second wait returns without running the handler again.
    task->waitUntilExit();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(task->launch(&error));  // a task runs once
}

TEST(NSTask, StandardInputPipeReachesTheChild) {
    auto task = shellTask("tr a-z A-Z");
    auto in = NSPipe::pipe();
    auto out = NSPipe::pipe();
    task->setStandardInput(in);
    task->setStandardOutput(out);
    ASSERT_TRUE(task->launch());
    in->fileHandleForWriting()->writeData(Value::Data{'q', 'u', 'o', 'r', 'v', 'a'});
    // tr reads until end of file, so without this close it would not finish and the read below
    // would not end.
    in->fileHandleForWriting()->closeFile();
    EXPECT_EQ(text(out->fileHandleForReading()->readDataToEndOfFile()), "QUORVA");
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);
}

TEST(NSTask, WritingToAChildThatHasGoneAwayDoesNotKillTheParent) {
    auto task = shellTask("exit 0");
    auto in = NSPipe::pipe();
    task->setStandardInput(in);
    ASSERT_TRUE(task->launch());
    // Waiting first makes sure the reading process is gone before the write.
    task->waitUntilExit();
    // 100000 bytes exceed the 64 KiB a Linux pipe holds by default, so the data cannot simply sit
    // in the buffer. A write to a pipe without readers raises SIGPIPE, which by default ends the
    // process; reaching the next line is the result being tested.
    in->fileHandleForWriting()->writeData(Value::Data(100000, 'x'));
    SUCCEED();
}

// A pipe made before another child is spawned must not leak into that child: its reader would
// otherwise wait for the other child's end too.
TEST(NSTask, ReadToEndOfFileEndsWhileAnotherChildIsStillRunning) {
    // Created before slow is launched, so that slow could inherit its ends.
    auto quickPipe = NSPipe::pipe();
    // exec replaces the shell with sleep, so terminate() reaches the sleep itself.
    auto slow = shellTask("exec sleep 30");
    auto slowPipe = NSPipe::pipe();
    slow->setStandardOutput(slowPipe);
    ASSERT_TRUE(slow->launch());

    auto quick = shellTask("echo done");
    quick->setStandardOutput(quickPipe);
    ASSERT_TRUE(quick->launch());
    std::optional<std::string> output;
    quickPipe->fileHandleForReading()->readToEndOfFileInBackgroundAndNotify(
        [&](const Value::Data& data) { output = text(data); });
    // The 10 second limit is shorter than the 30 second sleep: if slow held the write end, the end
    // of file would come too late.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return output.has_value(); }, 10));
    EXPECT_EQ(output.value_or(""), "done\n");
    EXPECT_TRUE(slow->isRunning());
    slow->terminate();
    slow->waitUntilExit();
    quick->waitUntilExit();
}

TEST(NSTask, BackgroundReadPostsCompletionOnTheMainLoop) {
    auto task = shellTask("printf abc");
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    auto handle = pipe->fileHandleForReading();
    std::optional<std::string> received;
    bool onMain = false;
    NSObject* sender = nullptr;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSFileHandleReadToEndOfFileCompletionNotification, handle.get(), [&](NSNotification* n) {
            onMain = RunLoop::isMainThread();
            sender = n->object();
            // A notification without data is recorded as an empty string, so the loop below ends
            // and the comparison fails, rather than running into the time limit.
            const Value* data = n->userInfo() ? &n->userInfo()->at(NSFileHandleNotificationDataItem) : nullptr;
            received = data && data->asData() ? text(*data->asData()) : "";
        });
    // Started before the launch: the read has to wait for the child's output and not take the
    // still empty pipe for its end.
    handle->readToEndOfFileInBackgroundAndNotify();
    ASSERT_TRUE(task->launch());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return received.has_value(); }, 10));
    EXPECT_EQ(received.value_or(""), "abc");
    EXPECT_TRUE(onMain);
    EXPECT_EQ(sender, handle.get());
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    task->waitUntilExit();
}

TEST(NSTask, ChildOfAParentThatIgnoresSIGTERMStillDiesOfIt) {
    // Both an ignored signal and a blocked one are inherited across fork and exec, so the child
    // dies of SIGTERM only if the launch resets both.
    auto previous = signal(SIGTERM, SIG_IGN);
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &oldMask);

    auto task = shellTask("exec sleep 30");
    ASSERT_TRUE(task->launch());
    task->terminate();
    task->waitUntilExit();
    EXPECT_EQ(task->terminationSignal(), SIGTERM);
    // A death by signal is reported as 128 plus its number, as shells do: SIGTERM is 15, so 143.
    EXPECT_EQ(task->terminationStatus(), 128 + SIGTERM);

    // The mask is restored while SIGTERM is still ignored, so one that became pending meanwhile is
    // discarded instead of delivered.
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    signal(SIGTERM, previous);
}

TEST(NSTask, FailedLaunchIsReportedAndClosesTheOutputPipe) {
    TempDir dir;
    writeFile(dir.file("not-executable"), "#!/bin/sh\necho hi\n");
    chmod(dir.file("not-executable").c_str(), 0644);
    // A missing file, a file without any execute bit, which even root cannot execute, and an empty
    // path.
    for (const std::string& path : {std::string("/nonexistent/tool"), dir.file("not-executable"), std::string()}) {
        SCOPED_TRACE(path);
        NSTask task;
        auto pipe = NSPipe::pipe();
        task.setLaunchPath(path);
        task.setStandardOutput(pipe);
        bool handlerRan = false;
        task.setTerminationHandler([&](NSTask*) { handlerRan = true; });
        std::string error;
        EXPECT_FALSE(task.launch(&error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(task.isRunning());
        task.waitUntilExit();  // returns at once
        // The read ends only if the failed launch closed the parent's write end; otherwise it
        // would block.
        EXPECT_TRUE(pipe->fileHandleForReading()->readDataToEndOfFile().empty());
        EXPECT_FALSE(handlerRan);
    }
}

// A shell that leads its own process group takes the commands it started along when it is ended,
// and a bounded read or wait gives up in time instead of waiting for them.
TEST(NSTask, AGroupLeaderIsEndedWithWhatItStartedAndBoundedWaitsGiveUp) {
    // The shell prints the pid of its background sleep and then waits, so two processes hold the
    // output open.
    auto task = shellTask("sleep 600 & echo $!; wait");
    task->setLeadsProcessGroup(true);
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    ASSERT_TRUE(task->launch());

    Value::Data line;
    // Reads at most 100 bytes for at most 0.3 seconds. What arrived before the time ran out stays
    // in line, here the sleep's pid.
    auto end = pipe->fileHandleForReading()->readDataToEndOfFile(line, 100, 0.3);
    EXPECT_EQ(end, NSFileHandle::ReadEnd::TimedOut) << "the background sleep holds the output open";
    ASSERT_FALSE(line.empty());
    // stoi stops at the newline after the digits.
    pid_t sleeper = std::stoi(text(line));
    EXPECT_FALSE(task->waitUntilExit(0.05));
    EXPECT_TRUE(task->isRunning());

    task->forceTerminate();
    EXPECT_TRUE(task->waitUntilExit(10));
    EXPECT_EQ(task->terminationSignal(), SIGKILL);
    line.clear();
    // End of file within 10 seconds, and not another timeout, shows that the kill reached the
    // whole group and not just the shell.
    EXPECT_EQ(pipe->fileHandleForReading()->readDataToEndOfFile(line, 100, 10), NSFileHandle::ReadEnd::EndOfFile)
        << "the sleep " << sleeper << " is gone too, so nothing holds the output open";
}

TEST(NSTask, ABoundedReadStopsPastItsLimit) {
    // Endless output, so only the limit can end this read before its time runs out.
    auto task = shellTask("yes");
    task->setLeadsProcessGroup(true);
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    ASSERT_TRUE(task->launch());
    Value::Data output;
    EXPECT_EQ(pipe->fileHandleForReading()->readDataToEndOfFile(output, 10, 10), NSFileHandle::ReadEnd::LimitPassed);
    // One byte more than the limit of 10: the extra byte tells output that goes on from output
    // that ends exactly at the limit.
    EXPECT_EQ(output.size(), 11u);
    task->forceTerminate();
    task->waitUntilExit();
}
