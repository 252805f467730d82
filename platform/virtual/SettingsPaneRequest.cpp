/*
 * Shows a settings pane by asking a separate host process over a control socket, and launches that
 * host when the first request fails. Both sides derive the socket's path from the same session
 * directory: the shared machine's own, or else a per-user runtime directory. The host side takes a
 * lock there before it publishes the socket, so a second host can tell that it is not the first.
 * The asking side polls until the host answers or the time runs out, and returns 0 or a script
 * error code.
 */
#include "platform/virtual/SettingsPaneRequest.h"

#include "platform/foundation/NSTask.h"
#include "platform/foundation/ControlClient.h"
#include "platform/foundation/ControlServer.h"
#include "platform/foundation/ProductLayout.h"
#include "platform/virtual/MachineLog.h"
#include "platform/virtual/VirtualMachine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using nlohmann::json;

namespace {

// Unaffected by changes to the wall clock, so a deadline built on it neither stretches nor
// shrinks.
double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Real time, not the platform clock: the host starts in real time also under a virtual clock.
void pause(double seconds) {
    // Valid only for less than a second, since tv_nsec must stay below 1e9; 0.02 gives 20,000,000.
    timespec t{0, long(seconds * 1e9)};
    // nanosleep writes the remaining time back into t, so a signal does not restart the full
    // pause.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::string runtimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset here and for TMPDIR; otherwise the paths would start at
    // the root directory.
    if (runtime && *runtime) return runtime;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorva-runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

}  // namespace

std::optional<std::string> settingsPaneRequested(const std::string& source) {
    static const std::string head = "tell application \"System Preferences\"\n activate\n set current pane to pane \"";
    static const std::string tail = "\"\n end tell\n";
    // Only this exact script matches, down to its spaces and line breaks. The <= also refuses an
    // empty pane name and keeps head and tail from overlapping in a short source.
    if (source.size() <= head.size() + tail.size() || !source.starts_with(head) || !source.ends_with(tail))
        return std::nullopt;
    std::string pane = source.substr(head.size(), source.size() - head.size() - tail.size());
    // A quote, line break or backslash means the text between head and tail is more than one plain
    // string literal, so the script is not this simple request.
    if (pane.find_first_of("\"\n\\") != std::string::npos) return std::nullopt;
    return pane;
}

std::string settingsHostSessionDirectory() {
    auto& machine = VirtualMachine::shared();
    return machine.isShared() ? machine.directory() : runtimeDirectory();
}

std::string settingsHostSocketPath() { return settingsHostSessionDirectory() + "/quorva-settings.sock"; }

std::string settingsHostProgramPath() {
    std::string inTree = productLayout().programs + "/" + kSettingsHostProcessName;
    if (access(inTree.c_str(), X_OK) == 0) return inTree;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // For "/a::/b" this tries /a, skips the empty entry at 3 and tries /b, then stops with start
    // at 7. An empty entry would otherwise turn into a path at the root directory.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + kSettingsHostProcessName;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    // Nothing executable was found; the bare name still gives the launch something to try and to
    // name in its error.
    return kSettingsHostProcessName;
}

int requestSettingsPane(const std::string& paneIdentifier, double timeoutSeconds, std::string* error) {
    const json request{{"command", kShowPaneCommand}, {"pane", paneIdentifier}};
    const std::string socket = settingsHostSocketPath();
    const double deadline = monotonicSeconds() + timeoutSeconds;
    std::string reason;
    for (;;) {
        // Taken before the request and tested after it, so even a timeout of 0 makes one full
        // attempt.
        double left = deadline - monotonicSeconds();
        // A host that is still starting answers after its pane has loaded, so it may take a while.
        if (auto answer = ControlClient::request(socket, request, std::max(left, 10.0), &reason)) {
            // Any answer ends the polling, a refusal included: the host is there, and asking again
            // would not change what it said.
            if (answer->value("ok", false)) return 0;
            if (error) *error = answer->value("error", "the settings host did not show the pane");
            return kScriptNoSuchPane;
        }
        if (left <= 0) break;
        pause(0.02);
    }
    if (error) *error = "no settings host answers on " + socket + ": " + reason;
    // Without waiting time, silence means no host is running; after a wait it means one did not
    // answer in time.
    return timeoutSeconds > 0 ? kScriptTimeout : kScriptApplicationNotRunning;
}

bool claimSettingsHostSession() {
    const std::string dir = settingsHostSessionDirectory();
    const std::string lockPath = dir + "/quorva-settings.lock";
    // Never closed: the lock is the host's for as long as the process runs.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without the lock file nobody can tell who came first, so the host may run, but it publishes
    // no socket.
    if (fd < 0) {
        machineLog("cannot open " + lockPath + " (" + std::strerror(errno) + "); this settings host runs on its own");
        return true;
    }
    // Does not wait: a lock already held means another host owns the session, and false tells the
    // caller so.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    const std::string socket = settingsHostSocketPath();
    // Must follow the lock, or a second host would delete the socket name of the one still
    // running.
    unlink(socket.c_str());  // left by a host that ended without cleaning up
    auto& machine = VirtualMachine::shared();
    if (machine.isShared()) {
        // The machine serves this process's controls on its own socket; the session's name points there.
        machine.attach();
        if (symlink(ControlServer::shared().socketPath().c_str(), socket.c_str()) != 0)
            machineLog("cannot publish " + socket + ": " + std::strerror(errno));
    } else if (!ControlServer::shared().start(socket)) {
        machineLog("cannot serve " + socket + "; a second launch will not find this settings host");
    }
    return true;
}

int showSettingsPane(const std::string& paneIdentifier) {
    VirtualMachine::shared().workspace().recordPaneRequest(paneIdentifier);
    // A private machine only records the request; no host process is involved.
    if (!VirtualMachine::shared().isShared()) return 0;

    std::string error;
    // Tries a host that is already running first, without polling, so a second one is not launched
    // needlessly.
    if (requestSettingsPane(paneIdentifier, 0, &error) == 0) return 0;
    auto host = std::make_shared<NSTask>();
    host->setLaunchPath(settingsHostProgramPath());
    host->setArguments({"--pane", paneIdentifier});
    if (!host->launch(&error)) {
        machineLog("cannot launch the settings host: " + error);
        return kScriptApplicationNotRunning;
    }
    // Asks again although --pane already named it, because the host's answer supplies the status
    // returned here.
    int status = requestSettingsPane(paneIdentifier, 10, &error);
    if (status != 0) machineLog("the settings host did not show " + paneIdentifier + ": " + error);
    return status;
}
