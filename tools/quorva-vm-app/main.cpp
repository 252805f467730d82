// quorva-vm-app: a small application on the shared virtual machine of QUORVA_VM_DIR, for the
// desktop's tests. Its key window "Sample" (300 x 200 at 100, 100) holds a push button "Press Me"
// (tag 7), a toggle "Toggle" (tag 8), a continuous button "Repeat" (tag 9) and a slider (tag 10,
// outlet "levelSlider"); a floating panel "Palette" (120 x 80, level 3, alpha 0.5) lies above it;
// its menu "Actions" holds "Reset" and a submenu "More" with "Again". It prints one JSON line when
// its windows show, {"event": "ready"}, and one per action:
//   {"event": "action", "title": T, "tag": N, "state": S, "value": V}
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

const char* const kInterface = R"({
  "fileOwner": {"outlets": {"window": "sample"}},
  "objects": [
    {"class": "NSWindow", "id": "sample", "title": "Sample", "frame": [100, 100, 300, 200], "visible": true,
     "contentView": {"class": "NSView", "subviews": [
       {"class": "NSButton", "frame": [20, 150, 100, 30], "title": "Press Me", "tag": 7,
        "target": "fileOwner", "action": "act:"},
       {"class": "NSButton", "frame": [140, 150, 100, 30], "title": "Toggle", "alternateTitle": "Toggled",
        "buttonType": "pushOnPushOff", "tag": 8, "target": "fileOwner", "action": "act:"},
       {"class": "NSButton", "frame": [20, 100, 100, 30], "title": "Repeat", "tag": 9, "continuous": true,
        "periodicDelay": [0.1, 0.05], "target": "fileOwner", "action": "act:"},
       {"class": "NSSlider", "id": "slider", "frame": [20, 40, 200, 20], "tag": 10, "maxValue": 1,
        "target": "fileOwner", "action": "act:"}
     ]}},
    {"class": "NSPanel", "title": "Palette", "frame": [350, 250, 120, 80], "level": 3, "alphaValue": 0.5,
     "styleMask": 16, "visible": true, "backgroundColor": [0.2, 0.5, 0.9, 1]},
    {"class": "NSMenu", "title": "Actions", "items": [
      {"title": "Reset", "tag": 1, "target": "fileOwner", "action": "act:"},
      {"title": "More", "submenu": {"title": "More", "items": [
        {"title": "Again", "tag": 2, "target": "fileOwner", "action": "act:"}]}}
    ]},
    {"class": "SampleOutlets", "outlets": {"levelSlider": "slider"}}
  ]
})";

void say(const nlohmann::json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

class SampleOwner : public NSObject {
public:
    std::shared_ptr<NSWindow> window;

    void act(NSObject* sender) {
        nlohmann::json line = {{"event", "action"}};
        if (auto* control = dynamic_cast<NSControl*>(sender)) {
            auto* button = dynamic_cast<NSButton*>(sender);
            line.update({{"title", button ? button->title() : control->className()},
                         {"tag", control->tag()},
                         {"state", control->state()},
                         {"value", control->doubleValue()}});
        } else if (auto* item = dynamic_cast<NSMenuItem*>(sender)) {
            line.update({{"title", item->title()}, {"tag", item->tag()}, {"state", item->state()}, {"value", 0}});
        }
        say(line);
    }
};

// Holds the slider under the outlet name the desktop's tools address it by.
class SampleOutlets : public NSObject {
public:
    std::shared_ptr<NSView> levelSlider;
};

constexpr ProgramHelp kHelp{"quorva-vm-app", R"(Usage: quorva-vm-app

A small application on the shared virtual machine of QUORVA_VM_DIR, for the desktop's tests: a key
window "Sample" with a push button, a toggle, a continuous button and a slider, a floating panel
"Palette" and a menu "Actions". It prints {"event": "ready"} when its windows show, then one JSON
line per action: {"event": "action", "title": T, "tag": N, "state": S, "value": V}.

Options:
  --help       print this help and exit
  --version    print the version and exit
)"};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc > 1) return usageError(kHelp);
    std::string backendError;
    if (!BackendRegistry::start("virtual", &backendError)) {  // a process of the virtual machine, whatever DISPLAY says
        std::fprintf(stderr, "quorva-vm-app: %s\n", backendError.c_str());
        return 2;
    }
    ClassBuilder<SampleOwner>("SampleOwner", "NSObject").outlet("window", &SampleOwner::window).action("act:", &SampleOwner::act);
    ClassBuilder<SampleOutlets>("SampleOutlets", "NSObject").outlet("levelSlider", &SampleOutlets::levelSlider);
    auto owner = std::make_shared<SampleOwner>();
    std::string error;
    if (!NibLoader::loadString(kInterface, "Sample.json", nullptr, owner, &error)) {
        std::fprintf(stderr, "quorva-vm-app: %s\n", error.c_str());
        return 1;
    }
    owner->window->makeKeyWindow();
    say({{"event", "ready"}});
    RunLoop::main().run();
    return 0;
}
