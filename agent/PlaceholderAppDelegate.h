#pragma once
// Temporary application delegate of the main interface description, until the application
// controller (AppDelegate) takes its place there: it only logs what shows that the application
// launched with the agent's arguments and went through its termination path.
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSObject.h"

class PlaceholderAppDelegate : public NSObject, public NSApplicationDelegate {
public:
    static void registerClass();

    // Logs "Application arguments: 'a' 'b' ..." with every argument after the program name.
    void applicationDidFinishLaunching(NSNotification*) override;
    // Logs "Application will terminate".
    void applicationWillTerminate(NSNotification*) override;
};
