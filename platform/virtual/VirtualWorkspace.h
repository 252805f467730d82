#pragma once
// The virtual machine's processes and workspace: the process table (machine-wide) and the record of
// launches, forced quits, URLs and files opened, scripts run and settings-pane requests made by this
// process. Thread-safe.
#include "platform/virtual/MachineState.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VirtualMachine;

struct LaunchRecord {
    std::string path;  // as the caller asked for it, before any system-root mapping
    int status = 0;
};
struct ForceQuitRecord {
    std::string name;
    int32_t pid = 0;
};
struct OpenFileRecord {
    std::string path;
    std::string application;
};
struct ScriptRecord {
    std::string source;
    int status = 0;
};

class VirtualWorkspace {
public:
    explicit VirtualWorkspace(VirtualMachine& machine) : machine_(machine) {}

    // A simulated process in the table, of this user unless a uid is given; returns its pid.
    int32_t addProcess(const std::string& name, const std::string& executablePath,
                       const std::string& bundleIdentifier = "", std::optional<uint32_t> uid = std::nullopt);
    bool removeProcess(int32_t pid);
    std::vector<ProcessState> processes() const;

    std::vector<LaunchRecord> launches() const;
    std::vector<ForceQuitRecord> forceQuits() const;
    std::vector<std::string> urlsOpened() const;
    std::vector<OpenFileRecord> filesOpened() const;
    std::vector<ScriptRecord> scriptsRun() const;
    // Settings panes the pane-opening script asked the settings host to show, by identifier.
    std::vector<std::string> paneRequests() const;

    // The backends' side: each records and logs its effect.
    // Launches the application bundle at the path (looked up under the system root first): a
    // simulated process named after its executable. nullopt when there is no such bundle.
    std::optional<int32_t> launch(const std::string& path);
    // Ends a process of the table: a simulated one leaves the table, a real one gets SIGKILL
    // (force) or SIGTERM. False when there is no such process.
    bool terminate(int32_t pid, bool force);
    void recordURL(const std::string& url);
    void recordFile(const std::string& path, const std::string& application);
    void recordScript(const std::string& source, int status);
    void recordPaneRequest(const std::string& paneIdentifier);

private:
    VirtualMachine& machine_;
    mutable std::mutex mutex_;
    std::vector<LaunchRecord> launches_;
    std::vector<ForceQuitRecord> forceQuits_;
    std::vector<std::string> urls_;
    std::vector<OpenFileRecord> files_;
    std::vector<ScriptRecord> scripts_;
    std::vector<std::string> paneRequests_;
};
