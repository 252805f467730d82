#pragma once
// The settings application's scripting side on the virtual machine: the request of the pane-opening
// script ("set current pane to pane <identifier>" of the settings application).
#include <optional>
#include <string>

// The pane identifier when the source is exactly the four-line pane-opening script (each line ended
// by a line feed, lines 2 to 4 indented by one space), else nullopt.
std::optional<std::string> settingsPaneRequested(const std::string& source);

// Asks the settings host to show the pane, as the script's reply would: 0 once it is shown, else
// an AppleScript error number. Recorded in the machine's workspace (paneRequests).
int showSettingsPane(const std::string& paneIdentifier);
