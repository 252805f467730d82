// The list of backends built into the platform: the one file outside a backend's folder that names
// them. A backend added to the build adds its line here.
#include "platform/backend/BackendRegistry.h"
#include "platform/virtual/VirtualBackend.h"
#include "platform/x11/X11Backend.h"

void registerBuiltBackends() {
    BackendRegistry::add("virtual", [](std::string*) { return std::make_unique<VirtualBackend>(); });
    BackendRegistry::add("x11", [](std::string* error) -> std::unique_ptr<Backend> { return X11Backend::open(error); });
}
