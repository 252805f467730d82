// The virtual machine's state file as another process may leave it: any bytes are refused with a
// reason or read into a state that writes back to the same JSON.
#include "platform/virtual/MachineState.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = nlohmann::json::parse(bytesOf(data, size), nullptr, false);
    if (json.is_discarded()) return 0;
    std::string error;
    auto state = MachineState::fromJSON(json, &error);
    require(state.has_value() || !error.empty(), "a refusal gives a reason");
    if (!state) return 0;
    nlohmann::json written = state->toJSON();
    auto again = MachineState::fromJSON(written, &error);
    require(again.has_value(), "what we write reads back", error + "\n" + written.dump());
    require(again->toJSON() == written, "a round trip changes nothing", written.dump());
    return 0;
}
