#pragma once
// The settings application's scripting side: the request of the pane-opening script ("set current
// pane to pane <identifier>" of the settings application), and how it reaches the settings host.
//
// One settings host runs per session. It holds <session>/quorva-settings.lock while it runs and
// answers the command {"command": "showPane", "pane": ID} on <session>/quorva-settings.sock, once
// the pane is shown (its initWithBundle: has run). The session is the shared machine's directory
// when the machine is shared (QUORVA_VM_DIR), else the user's runtime directory.
#include <optional>
#include <string>

// The pane identifier when the source is exactly the four-line pane-opening script (each line ended
// by a line feed, lines 2 to 4 indented by one space), else nullopt.
std::optional<std::string> settingsPaneRequested(const std::string& source);

// Asks the settings host to show the pane, as the script's reply would: recorded in the machine's
// workspace (paneRequests); then, on a shared machine, the running host is asked, or the host is
// launched with `--pane ID` when none runs, and the answer comes once the pane is shown. 0 then,
// else an AppleScript error number (the reason is logged). A private machine has no settings host:
// the request is recorded and answered with 0.
int showSettingsPane(const std::string& paneIdentifier);

// --- the settings host's side and its clients ----------------------------------------------------
inline constexpr const char* kSettingsHostProcessName = "quorva-settings";
inline constexpr const char* kShowPaneCommand = "showPane";

std::string settingsHostSessionDirectory();
std::string settingsHostSocketPath();
// The host program: quorva-settings among the programs of the tree that holds the platform library
// (ProductLayout.h), else the one on PATH.
std::string settingsHostProgramPath();

// Asks the running host to show the pane, retrying in real time while no host answers yet, until the
// timeout (0: one attempt). 0 once shown; else an AppleScript error number, with the reason.
int requestSettingsPane(const std::string& paneIdentifier, double timeoutSeconds, std::string* error);

// The host claims the session: takes the lock (held until the process ends) and publishes its control
// socket at settingsHostSocketPath(). False when another host holds the session. A lock or socket
// that cannot be made is logged, and the host runs without them.
bool claimSettingsHostSession();

// AppleScript error numbers of a request that did not reach its pane.
inline constexpr int kScriptApplicationNotRunning = -600;  // procNotFound
inline constexpr int kScriptTimeout = -1712;               // errAETimeout
inline constexpr int kScriptNoSuchPane = -1728;            // errAENoSuchObject
