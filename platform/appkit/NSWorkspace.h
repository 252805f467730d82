#pragma once
// The workspace: the user's running applications (force-quit, terminate), launching applications,
// opening URLs and files with their applications. A thin front over the chosen backend's
// WorkspaceBackend. Thread-safe.
#include "platform/carbon/CarbonBackend.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using NSWorkspaceLaunchOptions = unsigned long;
inline constexpr NSWorkspaceLaunchOptions NSWorkspaceLaunchDefault = 0x00010000;
inline constexpr NSWorkspaceLaunchOptions NSWorkspaceLaunchWithoutActivation = 0x00000200;
inline constexpr NSWorkspaceLaunchOptions NSWorkspaceLaunchNewInstance = 0x00080000;

// Where the workspace's requests land.
class WorkspaceBackend {
public:
    virtual ~WorkspaceBackend() = default;

    static WorkspaceBackend& current();
    static void install(WorkspaceBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    // The applications of this user's session.
    virtual std::vector<ProcessDescription> runningApplications() = 0;
    virtual bool terminate(int32_t pid, bool force) = 0;
    // The launched application's pid, or nullopt (with a reason) when it could not be launched.
    virtual std::optional<int32_t> launch(const std::string& path, std::string* error) = 0;
    virtual bool openURL(const std::string& url) = 0;
    // Empty application: the file's default application.
    virtual bool openFile(const std::string& path, const std::string& application) = 0;
    // The folder for this desktop session's sockets and locks (the user's runtime folder unless the
    // desktop keeps its own); "" when there is no safe one (the reason is logged once).
    virtual std::string sessionDirectory();
};

class NSRunningApplication : public NSObject {
public:
    explicit NSRunningApplication(ProcessDescription process) : process_(std::move(process)) {}

    int processIdentifier() const { return process_.pid; }
    std::string localizedName() const { return process_.name; }
    std::optional<std::string> bundleIdentifier() const;
    // The executable's file URL, or nullopt when the application's path is unknown.
    std::optional<NSURL> executableURL() const;
    std::optional<NSURL> bundleURL() const;

    // False when the application was not running (any more).
    bool forceTerminate();
    bool terminate();

private:
    ProcessDescription process_;
};

class NSWorkspace : public NSObject {
public:
    static NSWorkspace* sharedWorkspace();

    std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const;

    // The running application, or nullptr (with the reason in *error when given).
    std::shared_ptr<NSRunningApplication> launchApplicationAtURL(const NSURL& url, NSWorkspaceLaunchOptions options,
                                                                 const std::optional<Value::Dictionary>& configuration,
                                                                 std::string* error);
    // An application by name ("Mail") in the Applications folders, or by path.
    bool launchApplication(const std::string& appName);
    bool openURL(const NSURL& url);
    // No path opens nothing; no application: the file's default one.
    bool openFile(const std::optional<std::string>& path);
    bool openFile(const std::optional<std::string>& path, const std::optional<std::string>& application);

    NSWorkspace() = default;
};
