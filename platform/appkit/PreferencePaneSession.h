#pragma once
// The settings host's session: one settings host runs per desktop session, and a request to show a
// pane (the pane-opening script's, a second launch's) reaches it. The host holds
// <session>/quorva-settings.lock while it runs and answers {"command": "showPane", "pane": ID} on
// <session>/quorva-settings.sock once the pane is shown (its initWithBundle: has run). The session
// folder is the workspace's (WorkspaceBackend::sessionDirectory).
#include <functional>
#include <optional>
#include <string>

class PreferencePaneSession {
public:
    static constexpr const char* kHostProcessName = "quorva-settings";

    // AppleScript error numbers of a request that did not reach its pane.
    static constexpr int kApplicationNotRunning = -600;  // procNotFound
    static constexpr int kTimeout = -1712;               // errAETimeout
    static constexpr int kNoSuchPane = -1728;            // errAENoSuchObject

    static std::string directory();
    static std::string socketPath();
    // The host program: quorva-settings among the programs of the tree that holds the platform
    // library (ProductLayout.h), else the one on PATH.
    static std::string hostProgramPath();

    // The pane identifier when the source is exactly the four-line pane-opening script of the
    // settings application (each line ended by a line feed, lines 2 to 4 indented by one space),
    // else nullopt.
    static std::optional<std::string> paneRequestedBy(const std::string& scriptSource);

    // Asks the running host to show the pane, retrying in real time while no host answers yet, until
    // the timeout (0: one attempt). 0 once shown; else an AppleScript error number, with the reason.
    static int request(const std::string& paneIdentifier, double timeoutSeconds, std::string* error);
    // Asks the running host, or launches one with `--pane ID` when none runs, and answers once the
    // pane is shown: 0, else an AppleScript error number (the reason is logged).
    static int show(const std::string& paneIdentifier);

    // --- the host's side ----------------------------------------------------------------------
    // Claims the session: takes the lock (held until the process ends) and publishes the control
    // socket at socketPath() (a link to it when this process serves one already). False when
    // another host holds the session. A lock or socket that cannot be made is logged, and the host
    // runs without them.
    static bool claim();
    // Serves the show-pane requests: `showPane` shows the pane (an empty identifier only brings the
    // host to the front) and answers false with the reason when it cannot.
    using ShowPane = std::function<bool(const std::string& paneIdentifier, std::string* error)>;
    static void serve(ShowPane showPane);
};
