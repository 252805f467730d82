// The Clavora agent's entry point: the start-up sequence of AgentStartup, handing over to the
// application framework.
#include "agent/AgentClasses.h"
#include "agent/AgentStartup.h"
#include "platform/appkit/NSApplication.h"

int main(int argc, char* argv[]) {
    registerAgentClasses();
    return clavora::main(argc, argv, NSApplicationMain);
}
