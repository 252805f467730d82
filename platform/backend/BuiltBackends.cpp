// The list of backends built into the platform: the one file outside a backend's folder that names
// them. A backend added to the build adds its line here.
#include "platform/backend/BackendRegistry.h"
#include "platform/virtual/VirtualBackend.h"

void registerBuiltBackends() {
    BackendRegistry::add("virtual", [](std::string*) { return std::make_unique<VirtualBackend>(); });
}
