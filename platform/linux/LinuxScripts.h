#pragma once
// Scripts on a Linux session: the one request the system sends, the settings application's
// "show this pane", reaches the settings host (started when none runs); anything else is a script
// that no application here understands.
#include "platform/foundation/NSAppleScript.h"

class LinuxScripts : public ScriptBackend {
public:
    int runScript(const std::string& source, std::optional<std::string>* result, std::string* message) override;
};
