#pragma once
// The application: one per process (sharedApplication), its delegate, its run loop (run drives
// RunLoop::main()), termination through the delegate, the activation policy, target-action
// along the responder chain, and its windows. NSApplicationMain loads the main interface
// description of the main bundle and runs. Main thread only.
#include "platform/appkit/NSResponder.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSApplication;
class NSMenu;
class NSNotification;
class NSWindow;

inline constexpr const char* NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";
inline constexpr const char* NSApplicationDidChangeScreenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";

enum NSApplicationTerminateReply : unsigned long { NSTerminateCancel = 0, NSTerminateNow = 1, NSTerminateLater = 2 };

enum NSApplicationActivationPolicy : long {
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,  // no Dock icon, may show windows (an agent)
    NSApplicationActivationPolicyProhibited = 2,
};

// What an application delegate may implement; a delegate class derives from NSObject and this.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(NSNotification*) {}
    virtual void applicationDidFinishLaunching(NSNotification*) {}
    virtual NSApplicationTerminateReply applicationShouldTerminate(NSApplication*) { return NSTerminateNow; }
    virtual void applicationWillTerminate(NSNotification*) {}
};

class NSApplication : public NSResponder {
public:
    static NSApplication* sharedApplication();
    static std::shared_ptr<NSApplication> sharedApplicationShared();

    static void registerClass();

    // Retained, so a delegate made in code lives as long as the application.
    const std::shared_ptr<NSObject>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<NSObject> delegate) { delegate_ = std::move(delegate); }
    // The delegate as its protocol, or nullptr.
    NSApplicationDelegate* applicationDelegate() const;

    // Finishes launching once (the delegate's will/did finish launching and their notification),
    // then serves the main run loop until stop:.
    void run();
    void finishLaunching();
    bool isRunning() const { return running_; }
    bool didFinishLaunching() const { return launched_; }
    void stop(NSObject* sender);

    // terminate:: asks the delegate (applicationShouldTerminate:); unless it cancels (or answers
    // later, until replyToApplicationShouldTerminate: yes), posts the will-terminate notification,
    // calls applicationWillTerminate: and ends the process with status 0. Never returns then.
    void terminate(NSObject* sender);
    void replyToApplicationShouldTerminate(bool shouldTerminate);

    // activateIgnoringOtherApps:: the application comes to the front of the desktop.
    void activateIgnoringOtherApps(bool flag);

    NSApplicationActivationPolicy activationPolicy() const { return activationPolicy_; }
    bool setActivationPolicy(NSApplicationActivationPolicy policy);

    // sendAction:to:from:: to the target, or with no target to the first that responds of the key
    // window's responder chain, the key window, the application and its delegate.
    bool sendAction(std::string_view action, NSObject* target, NSObject* sender);
    NSObject* targetForAction(std::string_view action) const;

    std::vector<std::shared_ptr<NSWindow>> windows() const;
    NSWindow* keyWindow() const { return keyWindow_; }

    NSMenu* mainMenu() const { return mainMenu_.get(); }
    void setMainMenu(std::shared_ptr<NSMenu> menu) { mainMenu_ = std::move(menu); }

    // Used by NSWindow.
    void setKeyWindow(NSWindow* window);

    NSApplication();

private:
    void finishTermination();

    std::shared_ptr<NSObject> delegate_;
    std::shared_ptr<NSMenu> mainMenu_;
    NSWindow* keyWindow_ = nullptr;  // not owned; cleared by the window
    NSApplicationActivationPolicy activationPolicy_ = NSApplicationActivationPolicyRegular;
    bool running_ = false;
    bool launched_ = false;
    bool terminationPending_ = false;
};

// Records the arguments, loads the main interface description (NSMainNibFile of the main bundle's
// Info.plist) with the application as its owner, and runs. Returns only when the application
// was stopped (0), or 1 when the main description fails to load (with one line on stderr).
int NSApplicationMain(int argc, const char* const* argv);
