// The Clavora agent's entry point: the start-up sequence of AgentStartup, handing over to the
// application framework.
#include "agent/AgentClasses.h"
#include "agent/AgentStartup.h"
#include "platform/appkit/NSApplication.h"
#include "platform/backend/BackendRegistry.h"

int main(int argc, char* argv[]) {
    BackendRegistry::start();
    registerAgentClasses();
    return clavora::main(argc, argv, NSApplicationMain);
}
