#pragma once
// The workspace of a Linux session: the user's running programs (from /proc), ending them with
// SIGTERM or SIGKILL (the user's own only), launching a program or an application bundle's
// executable, and opening URLs and files with the desktop's opener (xdg-open), each as a process
// of its own with its arguments passed as they are: no shell ever sees them. The tablet driver's
// processes and applications are the user's helper programs (TabletDriverPrograms). Thread-safe.
#include "platform/appkit/NSWorkspace.h"

class LinuxWorkspace : public WorkspaceBackend {
public:
    std::vector<ProcessDescription> runningApplications() override;
    bool terminate(int32_t pid, bool force) override;
    std::optional<int32_t> launch(const std::string& path, std::string* error) override;
    bool openURL(const std::string& url) override;
    bool openFile(const std::string& path, const std::string& application) override;

    // The program an application path starts: X.app/Contents/MacOS/X for a bundle, else the path
    // itself; "" when it is not an executable file.
    static std::string executableOf(const std::string& path);
};
