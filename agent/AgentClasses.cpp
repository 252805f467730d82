#include "agent/AgentClasses.h"

#include "agent/PlaceholderAppDelegate.h"

void registerAgentClasses() { PlaceholderAppDelegate::registerClass(); }
