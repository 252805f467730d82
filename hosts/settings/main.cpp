// quorva-settings: the settings application that loads preference panes and shows one at a time
// in its window. One runs per session: a second launch hands its pane to the running host, which
// comes to the front showing it, and ends.
//
//     quorva-settings [--pane IDENTIFIER | --pane PATH/X.prefPane]
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PreferencePaneHost.h"
#include "platform/appkit/PreferencePaneSession.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/ProgramOptions.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr ProgramHelp kHelp{"quorva-settings", R"(Usage: quorva-settings [--pane IDENTIFIER | --pane PATH/X.prefPane]

The settings application: shows one preference pane at a time in its window, the first one found
when no pane is named. Panes are found where the software is installed (PREFIX/lib/quorva, or
the build folder of a build) and in ${XDG_DATA_HOME:-~/.local/share}/quorva/panes. One host runs per session: a second launch hands its
pane to the running host, which comes to the front showing it, and ends.

Options:
  --pane ID    show the pane with that bundle identifier (com.quorva.Quorva-System), or the
               X.prefPane bundle at that path
  --help       print this help and exit
  --version    print the version and exit
)"};

// The pane a launch without --pane opens on: the first one found.
std::string firstPane() {
    auto panes = PreferencePaneHost::availablePanes();
    return panes.empty() ? std::string() : panes.front()->bundlePath();
}

// Shows the pane (none: only comes to the front); a pane that does not load leaves its line in the
// window and the log, and the host keeps running.
bool show(const std::string& pane, std::string* error) {
    bool shown = pane.empty() || PreferencePaneHost::shared().showPane(pane, error);
    NSApplication::sharedApplication()->activateIgnoringOtherApps(true);
    PreferencePaneHost::shared().window().makeKeyAndOrderFront(nullptr);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    BackendRegistry::start();
    NSProcessInfo::setArguments(argc, argv);
    std::string pane;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pane") == 0 && i + 1 < argc) {
            pane = argv[++i];
        } else {
            return usageError(kHelp);
        }
    }

    std::string error;
    if (!PreferencePaneSession::claim()) {
        // Another host has the session: it shows the pane, this launch ends.
        int status = PreferencePaneSession::request(pane, 10, &error);
        if (status == 0) return 0;
        std::fprintf(stderr, "quorva-settings: %s\n", error.c_str());
        return 1;
    }
    PreferencePaneSession::serve(show);
    if (pane.empty()) pane = firstPane();
    if (pane.empty()) std::fprintf(stderr, "quorva-settings: no settings panes in the search folders\n");
    show(pane, &error);
    NSApplication::sharedApplication()->run();
    return 0;
}
