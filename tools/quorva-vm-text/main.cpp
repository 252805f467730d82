// quorva-vm-text: a small text application on the shared virtual machine of QUORVA_VM_DIR. It comes
// to the front when it starts and shows, in its window "Text", what the keys posted to the machine
// while it is in front type (TypedText: the US layout). What it shows is what a user saw typed:
//   quorva-vm read --outlet typedText --process quorva-vm-text
// prints it as the field's stringValue. It prints {"event": "ready"} once its window shows and it
// follows the machine's events, and {"event": "front", "front": true|false} when it comes to the
// front or leaves it (from then on, keys type here or not).
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/carbon/CarbonEvents.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOHIDSystem.h"
#include "platform/virtual/VirtualMachine.h"
#include "tools/quorva-vm-text/EventFollower.h"
#include "tools/quorva-vm-text/TypedText.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <optional>
#include <utility>

namespace {

// Above the keyboard panel where the agent first shows it.
const char* const kInterface = R"({
  "fileOwner": {"outlets": {"window": "text", "typedText": "typed"}},
  "objects": [
    {"class": "NSWindow", "id": "text", "title": "Text", "frame": [140, 540, 1000, 160], "visible": true,
     "contentView": {"class": "NSView", "subviews": [
       {"class": "NSTextField", "frame": [20, 124, 960, 20], "stringValue": "Typed while this window is in front:",
        "editable": false, "bezeled": false, "font": {"name": "", "size": 12}},
       {"class": "NSTextField", "id": "typed", "frame": [20, 20, 960, 96], "editable": false,
        "drawsBackground": true, "backgroundColor": [1, 1, 1, 1], "font": {"name": "", "size": 28}}
     ]}}
  ]
})";

class TextOwner : public NSObject {
public:
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSTextField> typedText;
};

bool inFront() { return VirtualMachine::shared().desktop().frontProcess() == int32_t(getpid()); }

// A whole-number field within the range, or nothing (missing, another type, out of range).
std::optional<int64_t> whole(const nlohmann::json& event, const char* name, int64_t high) {
    auto it = event.find(name);
    if (it == event.end() || !it->is_number_integer()) return std::nullopt;
    auto value = it->get<int64_t>();  // a number above the signed range reads as negative
    if (value < 0 || value > high) return std::nullopt;
    return value;
}

// The key code and flags of a key down that entered the event stream, read defensively: the file
// is written by every process of the machine.
std::optional<std::pair<uint16_t, uint32_t>> keyDown(const nlohmann::json& event) {
    auto kind = event.find("kind");
    if (kind == event.end() || *kind != "hid") return std::nullopt;
    if (whole(event, "type", 0xFF) != int64_t(NX_KEYDOWN) || whole(event, "status", 0) != 0) return std::nullopt;
    auto keyCode = whole(event, "keyCode", 0xFFFF);
    auto flags = whole(event, "flags", 0xFFFFFFFF);
    if (!keyCode || !flags) return std::nullopt;
    return std::pair{uint16_t(*keyCode), uint32_t(*flags)};
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

OSStatus frontSwitched(EventHandlerCallRef, EventRef, void*) {
    say(inFront() ? R"({"event": "front", "front": true})" : R"({"event": "front", "front": false})");
    return noErr;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quorva-vm-text: %s\n", message.c_str());
    return 1;
}

}  // namespace

constexpr ProgramHelp kHelp{"quorva-vm-text", R"(Usage: quorva-vm-text

A small text application on the shared virtual machine of QUORVA_VM_DIR. It comes to the front when
it starts and shows in its window "Text" what the keys posted to the machine while it is in front
type, on the US layout; `quorva-vm read --outlet typedText --process quorva-vm-text` prints it. It
prints {"event": "ready"} once its window shows, and {"event": "front", "front": true|false} when it
comes to the front or leaves it.

  --help       show this help and exit
  --version    show the version and exit
)"};

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc > 1) return usageError(kHelp);
    std::string backendError;
    if (!BackendRegistry::start("virtual", &backendError)) {  // a process of the virtual machine, whatever DISPLAY says
        std::fprintf(stderr, "quorva-vm-text: %s\n", backendError.c_str());
        return 2;
    }
    VirtualMachine& machine = VirtualMachine::shared();
    if (!machine.isShared()) return fail("no virtual machine: set QUORVA_VM_DIR");
    ClassBuilder<TextOwner>("TextOwner", "NSObject")
        .outlet("window", &TextOwner::window)
        .outlet("typedText", &TextOwner::typedText);
    auto owner = std::make_shared<TextOwner>();
    std::string error;
    if (!NibLoader::loadString(kInterface, "Text.json", nullptr, owner, &error)) return fail(error);

    TypedText typed;
    EventFollower follower;
    bool following = follower.start(machine.directory() + "/events.jsonl", [&](const nlohmann::json& event) {
        auto key = keyDown(event);
        if (key && inFront() && typed.keyDown(key->first, key->second)) owner->typedText->setStringValue(typed.text());
    }, &error);
    if (!following) return fail(error);

    EventTypeSpec frontSwitch{kEventClassApplication, kEventAppFrontSwitched};
    InstallEventHandler(GetApplicationEventTarget(), frontSwitched, 1, &frontSwitch, nullptr, nullptr);
    owner->window->makeKeyWindow();
    machine.desktop().setFrontProcess(int32_t(getpid()));
    say(R"({"event": "ready"})");
    RunLoop::main().run();
    return 0;
}
