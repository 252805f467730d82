/*
 * Locates the built agent's bundle and registers its pictures by name for test programs.
 */
#include "tests/agent/drawing/AgentImages.h"

#include "platform/foundation/NSBundle.h"

std::string agentResourcesPath() { return std::string(QUORVA_BUILD_DIR) + "/Clavora.app/Contents/Resources"; }

std::shared_ptr<NSImage> registerAgentImage(const std::string& name) {
    auto bundle = NSBundle::bundleWithPath(std::string(QUORVA_BUILD_DIR) + "/Clavora.app");
    if (!bundle) return nullptr;
    auto image = NSImage::imageForResource(name, *bundle);
    // A refused name is already taken, so the image registered earlier is returned.
    if (image && !image->setName(name)) return NSImage::imageNamed(name);
    return image;
}
