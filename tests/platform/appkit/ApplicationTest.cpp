// The application: termination through its delegate, target-action along the responder chain.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class TerminationDelegate : public NSObject, public NSApplicationDelegate {
public:
    // Read afresh on each question, so a test can change the answer between two calls of
    // terminate.
    NSApplicationTerminateReply reply = NSTerminateNow;
    int asked = 0, launched = 0;
    void applicationDidFinishLaunching(NSNotification*) override { ++launched; }
    NSApplicationTerminateReply applicationShouldTerminate(NSApplication*) override {
        ++asked;
        return reply;
    }
    // Uses the raw call, so no text waits in a stream buffer when the process exits. The count 15
    // is the 14 characters plus the newline.
    void applicationWillTerminate(NSNotification*) override {
        // The process ends right after this; a marker on stderr shows it ran first.
        (void)!write(2, "will terminate\n", 15);
    }
};

TEST(Termination, TheDelegateIsAskedTheWillTerminateStepRunsAndTheProcessExitsWithZero) {
    // The block runs in a child process, so the exit does not end the test program. If terminate
    // did return, abort would end the child by a signal instead of with code 0, and the test would
    // fail.
    EXPECT_EXIT(
        {
            auto delegate = std::make_shared<TerminationDelegate>();
            NSApplication::sharedApplication()->setDelegate(delegate);
            NSApplication::sharedApplication()->terminate(nullptr);
            std::abort();  // terminate: never returns
        },
        testing::ExitedWithCode(0), "will terminate");
}

TEST(Termination, ADelegateThatCancelsKeepsTheProcessAndOneThatWaitsDecidesLater) {
    auto delegate = std::make_shared<TerminationDelegate>();
    NSApplication* app = NSApplication::sharedApplication();
    app->setDelegate(delegate);
    delegate->reply = NSTerminateCancel;
    app->terminate(nullptr);
    EXPECT_EQ(delegate->asked, 1);
    delegate->reply = NSTerminateLater;
    app->terminate(nullptr);
    // Answering no drops the pending termination without asking the delegate again, which is why
    // the count stays at 2.
    app->replyToApplicationShouldTerminate(false);
    EXPECT_EQ(delegate->asked, 2);
    // The reply is still NSTerminateLater, so terminate returns here and it is the yes that
    // follows which has to end the child. Reaching abort means that it did not.
    EXPECT_EXIT(
        {
            app->terminate(nullptr);
            app->replyToApplicationShouldTerminate(true);
            std::abort();
        },
        testing::ExitedWithCode(0), "will terminate");
}

TEST(Launching, RunFinishesLaunchingOnceThenServesTheRunLoopUntilStopped) {
    auto delegate = std::make_shared<TerminationDelegate>();
    NSApplication* app = NSApplication::sharedApplication();
    app->setDelegate(delegate);
    int posted = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        std::string(NSApplicationDidFinishLaunchingNotification), nullptr, [&](NSNotification*) { ++posted; });
    // The stop is queued before run is called, because run blocks until something stops it.
    RunLoop::main().perform([app] { app->stop(nullptr); });
    app->run();
    // The second round shows that the application can run again after a stop, with both launch
    // counts still at 1.
    RunLoop::main().perform([app] { app->stop(nullptr); });
    app->run();
    EXPECT_EQ(delegate->launched, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(app->isRunning());
    // The block writes to the local `posted` by reference, so it must be gone before this function
    // returns; a later post would otherwise write to a dead variable.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST(TargetAction, WithoutATargetTheActionGoesToTheFirstThatRespondsUpToTheDelegate) {
    ActionCounter::registerClass();
    NSApplication* app = NSApplication::sharedApplication();
    auto delegate = std::make_shared<ActionCounter>();
    app->setDelegate(delegate);
    // The button has no target and sits in no window, so nothing nearer than the application can
    // take the action and it has to travel up to the delegate.
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 10, 10));
    button->setAction("act:");
    button->performClick(nullptr);
    ASSERT_EQ(delegate->count(), 1u);
    EXPECT_EQ(delegate->calls[0].sender, button.get());

    auto explicitTarget = std::make_shared<ActionCounter>();
    EXPECT_TRUE(app->sendAction("act:", explicitTarget.get(), nullptr));
    EXPECT_EQ(explicitTarget->count(), 1u);
    // With no explicit target the whole chain is searched; when nobody in it responds, the result
    // is false and nothing is sent.
    EXPECT_FALSE(app->sendAction("noSuchAction:", nullptr, nullptr));
    EXPECT_FALSE(app->sendAction("act:", button.get(), nullptr));  // the target does not respond
}

}  // namespace
