/*
 * Carries the process from its start to its exit through one shared application object.
 * NSApplicationMain loads the main interface and calls run, which finishes launching and then
 * stays in the main run loop until stop. terminate asks the delegate first and either ends the
 * process, drops the request or waits for replyToApplicationShouldTerminate. Actions sent without
 * a target are resolved by targetForAction.
 */
#include "platform/appkit/NSApplication.h"

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/appkit/WindowServer.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

NSApplication::NSApplication() = default;

std::shared_ptr<NSApplication> NSApplication::sharedApplicationShared() {
    // The holder is allocated and never freed, so the raw pointer from sharedApplication stays
    // valid even while static objects are destroyed at exit.
    static auto* app = new std::shared_ptr<NSApplication>(std::make_shared<NSApplication>());
    return *app;
}

NSApplication* NSApplication::sharedApplication() { return sharedApplicationShared().get(); }

// The factory hands out the shared object, so an interface description that names NSApplication
// connects to the running application rather than to a second one.
void NSApplication::registerClass() {
    ClassBuilder<NSApplication>("NSApplication", "NSResponder")
        .factory([] { return std::static_pointer_cast<NSObject>(sharedApplicationShared()); })
        .outlet("delegate", &NSApplication::setDelegate)
        .outlet("mainMenu", &NSApplication::setMainMenu)
        .action("terminate:", &NSApplication::terminate)
        .action("stop:", &NSApplication::stop);
}

// Null without a delegate, and also for a delegate that does not implement NSApplicationDelegate;
// callers test for it.
NSApplicationDelegate* NSApplication::applicationDelegate() const {
    return dynamic_cast<NSApplicationDelegate*>(delegate_.get());
}

void NSApplication::finishLaunching() {
    if (launched_) return;
    // Set before the callbacks, so a delegate that gets back here while launching does not launch
    // twice.
    launched_ = true;
    // Keeps the delegate alive through its own callbacks, even if one of them replaces it. The
    // delegate is looked up again for the second call, so a replacement gets that one.
    auto keepDelegate = delegate_;
    if (auto* delegate = applicationDelegate()) delegate->applicationWillFinishLaunching(nullptr);
    NSNotification note(NSApplicationDidFinishLaunchingNotification, this, std::nullopt);
    if (auto* delegate = applicationDelegate()) delegate->applicationDidFinishLaunching(&note);
    NSNotificationCenter::defaultCenter()->postNotification(note);
}

void NSApplication::run() {
    finishLaunching();
    // Loading the interface descriptions and launching leave much of the heap free in the middle;
    // hand those pages back before the application settles into its run loop.
    malloc_trim(0);
    running_ = true;
    RunLoop::main().run();
    running_ = false;
}

void NSApplication::stop(NSObject*) { RunLoop::main().stop(); }

// Without a delegate the answer is to terminate now. After a "later" reply, further requests are
// ignored until replyToApplicationShouldTerminate clears the pending flag.
void NSApplication::terminate(NSObject*) {
    if (terminationPending_) return;
    auto keepDelegate = delegate_;
    NSApplicationTerminateReply reply = NSTerminateNow;
    if (auto* delegate = applicationDelegate()) reply = delegate->applicationShouldTerminate(this);
    if (reply == NSTerminateCancel) return;
    if (reply == NSTerminateLater) {
        terminationPending_ = true;
        return;
    }
    finishTermination();
}

// A reply that nobody waits for does nothing. A refusal clears the flag too, so the next terminate
// asks the delegate afresh.
void NSApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!terminationPending_) return;
    terminationPending_ = false;
    if (shouldTerminate) finishTermination();
}

// Observers hear of the end before the delegate does, the reverse of finishLaunching. This does
// not return to its caller.
void NSApplication::finishTermination() {
    NSNotification note(NSApplicationWillTerminateNotification, this, std::nullopt);
    NSNotificationCenter::defaultCenter()->postNotification(note);
    if (auto* delegate = applicationDelegate()) delegate->applicationWillTerminate(&note);
    std::fflush(nullptr);
    // The platform's singletons are never destroyed, so nothing that exit() runs can abort.
    std::exit(0);
}

bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy policy) {
    activationPolicy_ = policy;
    return true;
}

// Asks the key window, then the responders after it, then the application and last its delegate;
// the first that knows the action wins. With no key window the search starts at the application.
NSObject* NSApplication::targetForAction(std::string_view action) const {
    for (NSResponder* responder = keyWindow_; responder; responder = responder->nextResponder())
        if (responder->respondsToSelector(action)) return responder;
    if (respondsToSelector(action)) return const_cast<NSApplication*>(this);
    if (delegate_ && delegate_->respondsToSelector(action)) return delegate_.get();
    return nullptr;
}

// A given target is the only receiver tried: if it does not take the action, there is no search
// for another. False also means an empty action or no receiver found.
bool NSApplication::sendAction(std::string_view action, NSObject* target, NSObject* sender) {
    if (action.empty()) return false;
    NSObject* receiver = target ? target : targetForAction(action);
    if (!receiver) return false;
    // The action may drop the last other reference to its receiver, as when a window closes
    // itself, so a shared one is held until the call returns.
    auto keepAlive = sharedFrom(receiver);
    return receiver->performSelector(action, sender);
}

std::vector<std::shared_ptr<NSWindow>> NSApplication::windows() const { return NSWindow::allWindows(); }

void NSApplication::setKeyWindow(NSWindow* window) { keyWindow_ = window; }

int NSApplicationMain(int argc, const char* const* argv) {
    // One heap for every thread: the few threads here allocate little and seldom (the text
    // engine's font set-up, queued commands), and a heap of its own for each kept a few hundred
    // kilobytes of mostly free pages for the life of the process.
    mallopt(M_ARENA_MAX, 1);
    NSProcessInfo::setArguments(argc, argv);
    auto app = NSApplication::sharedApplicationShared();
    auto bundle = NSBundle::mainBundle();
    const Value* agent = bundle ? bundle->objectForInfoDictionaryKey("LSUIElement") : nullptr;
    // A missing entry, or one without an integer value, counts as 0 and leaves the policy as it
    // was.
    if (agent && agent->integerValue().value_or(0) != 0) app->setActivationPolicy(NSApplicationActivationPolicyAccessory);
    const Value* nib = bundle ? bundle->objectForInfoDictionaryKey("NSMainNibFile") : nullptr;
    // A missing or empty name is no error: the application then runs without a main interface. A
    // named one that fails to load ends the process with status 1 before launching.
    if (nib && nib->asString() && !nib->asString()->empty()) {
        std::string error;
        if (!NibLoader::loadNibNamed(*nib->asString(), bundle, app, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    app->run();
    return 0;
}

// The argument is ignored: true and false both activate the application.
void NSApplication::activateIgnoringOtherApps(bool) { WindowServer::shared().activateApplication(); }
