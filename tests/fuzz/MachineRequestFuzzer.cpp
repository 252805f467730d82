// Control requests as a peer of the virtual machine sends them, to a process with an interface
// loaded: every line gets exactly one answer, a JSON object that says whether it was done.
#include "platform/appkit/NibLoader.h"
#include "platform/foundation/ControlServer.h"
#include "platform/virtual/MachineCommands.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

const char* const kInterface = R"({
  "objects": [
    {"class": "NSWindow", "title": "Mixer", "frame": [40, 30, 240, 120], "visible": true,
     "contentView": {"class": "NSView", "subviews": [
       {"class": "NSButton", "frame": [10, 80, 80, 30], "title": "Mute", "buttonType": "pushOnPushOff", "tag": 3},
       {"class": "NSButton", "frame": [100, 80, 80, 30], "title": "Nudge", "tag": 4, "continuous": true,
        "periodicDelay": [0.5, 0.25]},
       {"class": "NSSlider", "id": "slider", "frame": [10, 20, 200, 20], "tag": 5, "maxValue": 1}
     ]}}
  ]
})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VirtualWindowServer::shared();  // registers the interface's commands
    registerMachineCommands();
    std::string error;
    if (!NibLoader::loadString(kInterface, "Mixer.json", nullptr, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int answers = 0;
    nlohmann::json answer;
    ControlServer::shared().handle(std::string(bytesOf(data, size)), [&](nlohmann::json a) {
        ++answers;
        answer = std::move(a);
    });
    require(answers == 1, "one answer", std::to_string(answers));
    require(answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean(), "it says whether it was done",
            answer.dump());
    return 0;
}
