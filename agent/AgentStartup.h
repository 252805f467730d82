#pragma once
// The agent's start-up: the system log, the start-up options, the SIGTERM source on the main run
// loop and the hand-over to the application framework. Runs once, on the main thread, before the
// run loop; only HandleSIGTERMFromRunLoop runs later, from the run loop.
#include "platform/corefoundation/CFFileDescriptor.h"
#include "platform/system/asl.h"

// The process-wide log client and the message template of every start-up line. Opened first and
// never closed, so the SIGTERM callback can still log while the process ends.
extern aslclient gASLClient;
extern aslmsg gASLMessage;

// The SIGTERM source's callback: logs "Got SIGTERM" and terminates the shared application. It
// neither reads the queued event nor re-enables itself: the process is on its way out.
void HandleSIGTERMFromRunLoop(CFFileDescriptorRef f, CFOptionFlags callBackTypes, void* info);

// Ignores SIGTERM as a signal and watches for it as a kernel-queue event served by the main run
// loop, so the application quits through its own termination path. A SIGTERM that comes before
// the run loop first runs stays pending in the queue.
void InstallHandleSIGTERMFromRunLoop();

namespace clavora {

// Takes the argument vector unchanged and runs the application; NSApplicationMain in the agent.
using ApplicationMain = int (*)(int argc, const char* const* argv);

// The agent's entry point: logs "Start", reads the options, optionally sleeps 3 seconds on the
// platform clock, installs the SIGTERM source unless "--nocleanexit", then hands argc and argv
// over unchanged. When the hand-over returns, logs "Stop" and returns its result (a termination
// through terminate: ends the process before that). Named main so that its failed assertions
// name the entry point, as the process's own main would.
int main(int argc, const char* const argv[], ApplicationMain applicationMain);

}  // namespace clavora
