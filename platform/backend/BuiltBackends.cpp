// The list of backends built into the platform: the one file outside a backend's folder that names
// them. A backend added to the build adds its line here.
#include "platform/backend/BackendRegistry.h"
#include "platform/foundation/ProductLayout.h"
#include "platform/virtual/VirtualBackend.h"

#include <dlfcn.h>

namespace {

// The live desktop's backend is a module beside the platform library, loaded only when chosen:
// it brings the X, keymap, udev and bus libraries that a process on the virtual machine never uses.
// Once loaded it stays for the rest of the process, as the backend does.
constexpr const char* kX11Module = "libquorva-x11.so";
constexpr const char* kX11Entry = "quorvaOpenX11Backend";

std::unique_ptr<Backend> openX11(std::string* error) {
    std::string path = productLayout().libraries + "/" + kX11Module;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto open = module ? reinterpret_cast<Backend* (*)(std::string*)>(dlsym(module, kX11Entry)) : nullptr;
    if (!open) {
        if (error) *error = dlerror();
        return nullptr;
    }
    return std::unique_ptr<Backend>(open(error));
}

}  // namespace

void registerBuiltBackends() {
    BackendRegistry::add("virtual", [](std::string*) { return std::make_unique<VirtualBackend>(); });
    BackendRegistry::add("x11", openX11);
}
