/*
 * Registers the "hotkey" control command, which checks the request's numbers and then presses and
 * releases the combination on the shared machine's desktop.
 */
#include "platform/virtual/MachineCommands.h"

#include "platform/foundation/ControlServer.h"
#include "platform/virtual/VirtualMachine.h"

#include <limits>
#include <stdexcept>

using nlohmann::json;

namespace {

// Negative values are rejected before the unsigned comparison, where -1 would read as a huge
// number. For uint16_t, 65535 passes and 65536 throws.
template <class T>
T integerField(const json& request, const char* name) {
    auto it = request.find(name);
    if (it == request.end() || !it->is_number_integer() || it->get<int64_t>() < 0 ||
        it->get<uint64_t>() > uint64_t(std::numeric_limits<T>::max()))
        throw std::invalid_argument(std::string("'") + name + "' is not a number in range");
    return T(it->get<uint64_t>());
}

}  // namespace

void registerMachineCommands() {
    ControlServer::shared().registerCommand("hotkey", [](const json& request) {
        auto keyCode = integerField<uint16_t>(request, "keyCode");
        auto flags = integerField<uint32_t>(request, "flags");
        VirtualDesktop& desktop = VirtualMachine::shared().desktop();
        // A refused press throws, so no release is sent without its press.
        if (!desktop.pressHotKey(keyCode, flags)) throw ControlError("this process holds no such hot key");
        desktop.releaseHotKey(keyCode, flags);
        return json{{"delivered", true}};
    });
}
