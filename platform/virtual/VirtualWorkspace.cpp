/*
 * Answers the workspace's requests by editing the process table in the machine state and keeping a
 * record of what was asked. The table is reached through machine_, while the record lists belong
 * to this object and are guarded by its own mutex_. The effects are written twice, to a list for
 * callers in this process and to the machine's event log, with the mutex released before the event
 * is recorded.
 */
#include "platform/virtual/VirtualWorkspace.h"

#include "platform/foundation/NSBundle.h"
#include "platform/system/SystemPath.h"
#include "platform/virtual/VirtualMachine.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Launch Services' answer for an application that is not there.
constexpr int kApplicationNotFound = -10814;

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing slashes are dropped first, so "/Applications/Foo.app/" gives "Foo.app". The loop leaves
// a lone "/" in place, and that gives an empty name.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int32_t VirtualWorkspace::addProcess(const std::string& name, const std::string& executablePath,
                                     const std::string& bundleIdentifier, std::optional<uint32_t> uid) {
    int32_t pid = 0;
    machine_.change([&](MachineState& s) {
        // The 0 stands in until MachineState::addProcess supplies the pid; the final false marks
        // the entry as simulated.
        pid = s.addProcess({0, name, executablePath, bundleIdentifier, uid.value_or(uint32_t(getuid())), false});
    });
    return pid;
}

bool VirtualWorkspace::removeProcess(int32_t pid) {
    bool found = false;
    machine_.change([&](MachineState& s) {
        // Attached entries are passed over, so a real process cannot be dropped from the table
        // this way; the caller gets false.
        found = std::erase_if(s.processes, [&](const ProcessState& p) { return p.pid == pid && !p.attached; }) > 0;
    });
    return found;
}

std::vector<ProcessState> VirtualWorkspace::processes() const { return machine_.state().processes; }

std::vector<LaunchRecord> VirtualWorkspace::launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

std::vector<ForceQuitRecord> VirtualWorkspace::forceQuits() const {
    std::lock_guard lock(mutex_);
    return forceQuits_;
}

std::vector<std::string> VirtualWorkspace::urlsOpened() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

std::vector<OpenFileRecord> VirtualWorkspace::filesOpened() const {
    std::lock_guard lock(mutex_);
    return files_;
}

std::vector<ScriptRecord> VirtualWorkspace::scriptsRun() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

std::vector<std::string> VirtualWorkspace::paneRequests() const {
    std::lock_guard lock(mutex_);
    return paneRequests_;
}

std::optional<int32_t> VirtualWorkspace::launch(const std::string& path) {
    std::string found = systemPath(path);
    // The mapped path wins, then the path as given; when neither is a directory, found is empty
    // and the launch fails.
    if (!isDirectory(found)) found = isDirectory(path) ? path : "";
    std::optional<int32_t> pid;
    if (!found.empty()) {
        auto bundle = NSBundle::bundleWithPath(found);
        std::string name = lastComponent(path);
        // "Foo.app" becomes "Foo", while a bare ".app" keeps its name instead of becoming empty.
        // The bundle's executable key, when present, replaces this name.
        if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
        std::string identifier;
        if (bundle) {
            if (auto* exe = bundle->objectForInfoDictionaryKey(kCFBundleExecutableKey); exe && exe->asString())
                name = *exe->asString();
            identifier = bundle->bundleIdentifier().value_or("");
        }
        // Built from the path as asked for, not from found, so the table shows no system root.
        pid = addProcess(name, path + "/Contents/MacOS/" + name, identifier);
    }
    int status = pid ? 0 : kApplicationNotFound;
    {
        std::lock_guard lock(mutex_);
        // Failed launches are recorded too, with the not-found status.
        launches_.push_back({path, status});
    }
    machine_.events().record("launch", {{"path", path}, {"status", status}});
    return pid;
}

bool VirtualWorkspace::terminate(int32_t pid, bool force) {
    MachineState state = machine_.state();
    const ProcessState* p = state.process(pid);
    if (!p) return false;
    // Copied out so that the name and pid are still at hand for the records after the entry has
    // left the table.
    ProcessState process = *p;
    if (process.attached) {
        // The signal is only sent here. The entry stays in the table until a later change prunes
        // exited processes. If the signal cannot be sent, nothing is recorded.
        if (kill(process.pid, force ? SIGKILL : SIGTERM) != 0) return false;
    } else if (!removeProcess(pid)) {
        return false;
    }
    // The list holds forced quits alone; a plain termination shows only in the event log.
    if (force) {
        std::lock_guard lock(mutex_);
        forceQuits_.push_back({process.name, process.pid});
    }
    machine_.events().record(force ? "forceQuit" : "terminate", {{"name", process.name}, {"pid", process.pid}});
    return true;
}

void VirtualWorkspace::recordURL(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        urls_.push_back(url);
    }
    machine_.events().record("openURL", {{"url", url}});
}

void VirtualWorkspace::recordFile(const std::string& path, const std::string& application) {
    {
        std::lock_guard lock(mutex_);
        files_.push_back({path, application});
    }
    machine_.events().record("openFile", {{"path", path}, {"application", application}});
}

void VirtualWorkspace::recordScript(const std::string& source, int status) {
    {
        std::lock_guard lock(mutex_);
        scripts_.push_back({source, status});
    }
    machine_.events().record("script", {{"source", source}, {"status", status}});
}

void VirtualWorkspace::recordPaneRequest(const std::string& paneIdentifier) {
    {
        std::lock_guard lock(mutex_);
        paneRequests_.push_back(paneIdentifier);
    }
    machine_.events().record("paneRequest", {{"pane", paneIdentifier}});
}
