#pragma once
// The agent bundle's pictures as the built agent finds them: the build draws them into the bundle,
// and a test program, which is not the agent, registers them under their names.
#include "platform/appkit/graphics/NSImage.h"

#include <memory>
#include <string>

// The bundle's image of that name, registered so that NSImage::imageNamed() finds it; nullptr
// when the build did not draw it.
std::shared_ptr<NSImage> registerAgentImage(const std::string& name);
// The folder that holds them.
std::string agentResourcesPath();
