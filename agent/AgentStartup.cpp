#include "agent/AgentStartup.h"

#include "platform/appkit/NSApplication.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/system/kqueue.h"

#include <signal.h>
#include <strings.h>

#include <cstddef>

aslclient gASLClient = NULL;
aslmsg gASLMessage = NULL;

namespace {

// Emergency (0) through Info (6) pass; Debug (7) is dropped.
static_assert(ASL_FILTER_MASK_UPTO(ASL_LEVEL_INFO) == 0x7F);

constexpr double kStartupDelaySeconds = 3.0;

struct StartupOptions {
    bool delay = false;
    bool wait = true;
    bool cleanExit = true;
};

// An option and the flag it sets; no flag: accepted and ignored.
struct Option {
    const char* name;
    bool StartupOptions::*flag;
    bool value;
};

constexpr Option kOptions[] = {
    {"--delay", &StartupOptions::delay, true},
    {"--nodelay", &StartupOptions::delay, false},
    {"--wait", &StartupOptions::wait, true},
    {"--nowait", &StartupOptions::wait, false},
    {"--force", nullptr, false},
    {"--noforce", nullptr, false},
    {"--cleanexit", &StartupOptions::cleanExit, true},
    {"--nocleanexit", &StartupOptions::cleanExit, false},
};

void logLine(const char* line) { asl_log(gASLClient, gASLMessage, ASL_LEVEL_INFO, "%s", line); }

const Option* findOption(const char* argument) {
    for (const Option& option : kOptions)
        if (strcasecmp(argument, option.name) == 0) return &option;
    return nullptr;
}

// Later options override earlier ones of the same pair; anything else is logged and skipped
// (it still reaches the application, which looks for "login").
StartupOptions readOptions(int argc, const char* const argv[]) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument) continue;
        if (const Option* option = findOption(argument)) {
            if (option->flag) options.*option->flag = option->value;
        } else {
            asl_log(gASLClient, gASLMessage, ASL_LEVEL_INFO, "Unrecognised argument '%s'", argument);
        }
    }
    return options;
}

}  // namespace

void HandleSIGTERMFromRunLoop(CFFileDescriptorRef, CFOptionFlags, void*) {
    logLine("Got SIGTERM");
    NSApplication::sharedApplication()->terminate(nullptr);
}

void InstallHandleSIGTERMFromRunLoop() {
    // Ignored as a signal, the SIGTERM no longer ends the process by itself; the queue still sees it.
    auto sigErr = signal(SIGTERM, SIG_IGN);
    QV_ASSERT(sigErr != SIG_ERR);

    int kq = kqueue();
    QV_ASSERT(kq >= 0);

    // One change, its receipt returned in the same record.
    struct kevent changes;
    EV_SET(&changes, SIGTERM, EVFILT_SIGNAL, EV_ADD | EV_RECEIPT, 0, 0, NULL);
    int changeCount = kevent(kq, &changes, 1, &changes, 1, NULL);
    QV_ASSERT(changeCount == 1);
    QV_ASSERT(changes.flags & EV_ERROR);
    QV_ASSERT(changes.data == 0);

    CFFileDescriptorContext context = {0, NULL, NULL, NULL, NULL};
    CFFileDescriptorRef kqRef = CFFileDescriptorCreate(NULL, kq, true, HandleSIGTERMFromRunLoop, &context);
    QV_ASSERT(kqRef != NULL);
    CFRunLoopSourceRef kqSource = CFFileDescriptorCreateRunLoopSource(NULL, kqRef, 0);
    QV_ASSERT(kqSource != NULL);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), kqSource, kCFRunLoopDefaultMode);
    CFFileDescriptorEnableCallBacks(kqRef, kCFFileDescriptorReadCallBack);
    // The run loop keeps both alive for the life of the process.
    CFRelease(kqSource);
    CFRelease(kqRef);
}

namespace clavora {

int main(int argc, const char* const argv[], ApplicationMain applicationMain) {
    gASLClient = asl_open(NULL, "PreLoginAgents", 0);
    QV_ASSERT(gASLClient != NULL);
    asl_set_filter(gASLClient, ASL_FILTER_MASK_UPTO(ASL_LEVEL_INFO));
    gASLMessage = asl_new(ASL_TYPE_MSG);
    QV_ASSERT(gASLMessage != NULL);

    logLine("Start");
    StartupOptions options = readOptions(argc, argv);

    // Kept for its log line: nothing here waits for a user session.
    if (!options.wait) logLine("Not waiting for CGSessionCopyCurrentDictionary");

    if (options.delay) {
        logLine("Delaying");
        Clock::shared().sleep(kStartupDelaySeconds);
    } else {
        logLine("Not delaying");
    }

    if (options.cleanExit) {
        logLine("Installing SIGTERM handler");
        InstallHandleSIGTERMFromRunLoop();
    } else {
        logLine("Not installing SIGTERM handler");
    }

    logLine("NSApplicationMain");
    int status = applicationMain(argc, argv);
    logLine("Stop");
    return status;
}

}  // namespace clavora
