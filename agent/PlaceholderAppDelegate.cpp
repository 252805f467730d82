/*
 * Registers the delegate class and writes one informational log line at each end of the
 * application's life.
 */
#include "agent/PlaceholderAppDelegate.h"

#include "agent/AgentStartup.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSProcessInfo.h"

#include <string>
#include <vector>

void PlaceholderAppDelegate::registerClass() {
    ClassBuilder<PlaceholderAppDelegate>("PlaceholderAppDelegate", "NSObject");
}

void PlaceholderAppDelegate::applicationDidFinishLaunching(NSNotification*) {
    std::vector<std::string> arguments = NSProcessInfo::processInfo()->arguments();
    std::string line = "Application arguments:";
    // Starts at 1 because element 0 is the program name.
    for (size_t i = 1; i < arguments.size(); ++i) line += " '" + arguments[i] + "'";
    // Passed through "%s" so that a percent sign in an argument is not read as a format directive.
    asl_log(gASLClient, gASLMessage, ASL_LEVEL_INFO, "%s", line.c_str());
}

void PlaceholderAppDelegate::applicationWillTerminate(NSNotification*) {
    asl_log(gASLClient, gASLMessage, ASL_LEVEL_INFO, "%s", "Application will terminate");
}
