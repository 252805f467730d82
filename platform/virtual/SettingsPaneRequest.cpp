#include "platform/virtual/SettingsPaneRequest.h"

#include "platform/virtual/VirtualMachine.h"

std::optional<std::string> settingsPaneRequested(const std::string& source) {
    static const std::string head = "tell application \"System Preferences\"\n activate\n set current pane to pane \"";
    static const std::string tail = "\"\nend tell\n";
    if (source.size() <= head.size() + tail.size() || !source.starts_with(head) || !source.ends_with(tail))
        return std::nullopt;
    std::string pane = source.substr(head.size(), source.size() - head.size() - tail.size());
    if (pane.find_first_of("\"\n\\") != std::string::npos) return std::nullopt;
    return pane;
}

int showSettingsPane(const std::string& paneIdentifier) {
    // The settings host does not run on the machine yet: the request is recorded and answered.
    VirtualMachine::shared().workspace().recordPaneRequest(paneIdentifier);
    return 0;
}
