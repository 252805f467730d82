// quorva-display: the display orientation manager from the command line, as both deliverables use
// it. Its command line is in kHelp.
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "shared/display/ZNTDisplayManager.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Maps each subcommand to one use of the shared ZNTDisplayManager. get reads the orientation once
// and returns, set parses its angle, hands it to the manager and waits for the global queue to
// drain, and watch installs a printing callback and stays in the main run loop. An argument count
// that does not fit the command ends in the usage error.
constexpr ProgramHelp kHelp{"quorva-display", R"(Usage: quorva-display get | set ANGLE | watch

Reads, requests and follows the orientation of the main display, in degrees (0, 90, 180 or 270),
as the Clavora agent and the Quorva-System pane do.

Commands:
  get          print the main display's orientation
  set ANGLE    request a rotation to ANGLE and exit once the request has been sent
  watch        print the orientation now, then the one each reconfiguration reports

Options:
  --help       print this help and exit
  --version    print the version and exit
)"};

// The flush matters when stdout is a pipe: a reader of watch gets each line at once instead of
// when the buffer fills.
void printOrientation(int orientation) {
    std::printf("%d\n", orientation);
    std::fflush(stdout);
}

int set(const std::string& text) {
    int angle = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), angle);
    // from_chars stops at the first character it cannot use, so "90deg" gives 90 with end short of
    // the text and is refused. Only the syntax is checked here: 45 or -90 goes on to the manager.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        std::fprintf(stderr, "quorva-display: not an angle: %s\n", text.c_str());
        return 2;
    }
    ZNTDisplayManager::sharedManager()->setCurrentOrientation(angle);
    // The request runs on the global queue; the machine has it once that queue is idle.
    return platform::waitForGlobalQueueIdle() ? 0 : 1;
}

int watch() {
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    // Installed before the first reading, so there is no gap between that reading and the
    // following.
    manager->setCallback(printOrientation);
    printOrientation(manager->currentOrientation());
    RunLoop::main().run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc < 2) return usageError(kHelp);
    std::string command = argv[1];
    if (command == "get" && argc == 2) {
        printOrientation(ZNTDisplayManager::sharedManager()->currentOrientation());
        return 0;
    }
    if (command == "set" && argc == 3) return set(argv[2]);
    if (command == "watch" && argc == 2) return watch();
    return usageError(kHelp);
}
