/*
 * Registers SIGTERM with the platform's kqueue and checks that its arrival can be read as an event
 * or seen as a run loop callback through a CFFileDescriptor. The tests that send the signal to
 * their own process and go on set it to ignored first, since its default action would end the
 * process; the queue must report it all the same. The rest covers refused changes, a descriptor
 * that is no queue, a creation failure forced by the environment, and a process that has a queue
 * but no filter.
 */
#include "platform/corefoundation/CFFileDescriptor.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/kqueue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Shared by the callback and the test; the test sets it to 0 before it counts.
int callbacks = 0;

// Neither reads the queue nor enables callbacks again, so the count shows how often one enabling
// calls back.
void countCallback(CFFileDescriptorRef, CFOptionFlags types, void* info) {
    EXPECT_EQ(types, kCFFileDescriptorReadCallBack);
    EXPECT_EQ(info, nullptr);
    ++callbacks;
}

// Registers SIGTERM the way the agent's start-up does and checks the receipt.
int sigtermQueue() {
    int kq = kqueue();
    EXPECT_GE(kq, 0);
    struct kevent change;
    // EV_RECEIPT makes kevent answer each change at once instead of waiting for an event, which a
    // null timeout would otherwise do without limit. The same struct serves as change and receipt.
    EV_SET(&change, SIGTERM, EVFILT_SIGNAL, EV_ADD | EV_RECEIPT, 0, 0, nullptr);
    int count = kevent(kq, &change, 1, &change, 1, nullptr);
    EXPECT_EQ(count, 1);
    // A receipt has EV_ERROR set even on success; the result is in data, where 0 means no error.
    EXPECT_TRUE(change.flags & EV_ERROR);
    EXPECT_EQ(change.data, 0);
    return kq;
}

}  // namespace

TEST(SignalSource, IgnoredSIGTERMArrivesOnceAsAReadableRunLoopSource) {
    ASSERT_NE(signal(SIGTERM, SIG_IGN), SIG_ERR);
    // A platform thread already running must not take the signal away from the queue.
    std::atomic<bool> release{false};
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        while (!release) usleep(1000);
    });
    int kq = sigtermQueue();

    CFFileDescriptorContext context = {0, nullptr, nullptr, nullptr, nullptr};
    // The true hands kq over to the CFFileDescriptor, which closes it when invalidated, so this
    // test never closes it itself.
    CFFileDescriptorRef kqRef = CFFileDescriptorCreate(nullptr, kq, true, countCallback, &context);
    ASSERT_NE(kqRef, nullptr);
    CFRunLoopSourceRef kqSource = CFFileDescriptorCreateRunLoopSource(nullptr, kqRef, 0);
    ASSERT_NE(kqSource, nullptr);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), kqSource, kCFRunLoopDefaultMode);
    // Callbacks start out disabled, and each enabling is good for one call.
    CFFileDescriptorEnableCallBacks(kqRef, kCFFileDescriptorReadCallBack);
    CFRelease(kqSource);  // the run loop keeps both alive
    CFRelease(kqRef);

    // With no signal sent yet, an enabled source must stay quiet.
    callbacks = 0;
    for (int i = 0; i < 5; ++i) RunLoop::main().runOnce(0.01);
    EXPECT_EQ(callbacks, 0);

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(RunLoop::main().runUntil([] { return callbacks > 0; }, 10));
    // The event is never read, so the descriptor stays readable; the callback still ran once.
    for (int i = 0; i < 5; ++i) RunLoop::main().runOnce(0.01);
    EXPECT_EQ(callbacks, 1);
    release = true;

    // Re-enabled, it calls back again for the same unread event; invalidation closes the queue.
    CFFileDescriptorEnableCallBacks(kqRef, kCFFileDescriptorReadCallBack);
    EXPECT_TRUE(RunLoop::main().runUntil([] { return callbacks == 2; }, 10));
    CFFileDescriptorInvalidate(kqRef);
    // F_GETFD fails on a closed descriptor, which shows that invalidation closed it.
    EXPECT_EQ(fcntl(kq, F_GETFD), -1);
}

TEST(Kqueue, ReportsSignalsAsEventsAndRejectsWhatItDoesNotServe) {
    ASSERT_NE(signal(SIGTERM, SIG_IGN), SIG_ERR);
    int kq = sigtermQueue();
    struct kevent event{};
    // A zero timeout only polls, whereas a null one would wait. The guard of 10 seconds below
    // keeps a lost signal from hanging the test.
    timespec none{0, 0};
    EXPECT_EQ(kevent(kq, nullptr, 0, &event, 1, &none), 0);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    timespec guard{10, 0};
    ASSERT_EQ(kevent(kq, nullptr, 0, &event, 1, &guard), 1);
    EXPECT_EQ(event.ident, uintptr_t(SIGTERM));
    EXPECT_EQ(event.filter, EVFILT_SIGNAL);
    // For a signal filter, data counts the deliveries since the event was last taken.
    EXPECT_EQ(event.data, 1);
    EXPECT_EQ(kevent(kq, nullptr, 0, &event, 1, &none), 0);  // taken

    struct kevent changes[2];
    // The first change is refused and the second still carried out. Each has its own receipt, so
    // EINVAL in the first says nothing about the second.
    EV_SET(&changes[0], 3, -1 /* a read filter */, EV_ADD | EV_RECEIPT, 0, 0, nullptr);
    EV_SET(&changes[1], SIGTERM, EVFILT_SIGNAL, EV_DELETE | EV_RECEIPT, 0, 0, nullptr);
    struct kevent receipts[2];
    ASSERT_EQ(kevent(kq, changes, 2, receipts, 2, nullptr), 2);
    EXPECT_TRUE(receipts[0].flags & EV_ERROR);
    EXPECT_EQ(receipts[0].data, EINVAL);
    EXPECT_EQ(receipts[1].data, 0);
    close(kq);

    // Cleared so that EBADF can only come from the call below. Standard input is given as a
    // descriptor that is not a queue.
    errno = 0;
    EXPECT_EQ(kevent(STDIN_FILENO, nullptr, 0, &event, 1, &none), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(Kqueue, CreationFailsOnRequestFromTheEnvironment) {
    ScopedEnv fault("QUORVA_FAULT_KQUEUE", "1");
    EXPECT_EQ(kqueue(), -1);
}

// Without a signal filter SIGTERM keeps its default action, platform threads or not.
TEST(KqueueDeathTest, WithoutAFilterSIGTERMStillEndsTheProcess) {
    // The threadsafe style runs the test binary afresh for the child instead of going on from a
    // fork. An ignored SIGTERM would survive even that, but googletest runs suites named DeathTest
    // before the others, so the tests above have not ignored it yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement ends in an endless pause, so the signal is the only way out that it provides.
    EXPECT_EXIT(
        {
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [] { pause(); });
            int kq = kqueue();
            (void)kq;
            kill(getpid(), SIGTERM);
            for (;;) pause();
        },
        testing::KilledBySignal(SIGTERM), "");
}
