#include "platform/appkit/PreferencePaneSession.h"

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ControlClient.h"
#include "platform/foundation/ControlServer.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/ProductLayout.h"
#include "platform/system/ExecutableSearch.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using nlohmann::json;

namespace {

constexpr const char* kShowPaneCommand = "showPane";

// Real time, not the platform clock: the host starts in real time also under a virtual clock.
void pause(double seconds) {
    timespec t{0, long(seconds * 1e9)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// One line about the session: to standard error and the system log, the text passed as data.
void sessionLog(const std::string& text) {
    std::string line = "settings host: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

}  // namespace

std::optional<std::string> PreferencePaneSession::paneRequestedBy(const std::string& source) {
    static const std::string head = "tell application \"System Preferences\"\n activate\n set current pane to pane \"";
    static const std::string tail = "\"\n end tell\n";
    if (source.size() <= head.size() + tail.size() || !source.starts_with(head) || !source.ends_with(tail))
        return std::nullopt;
    std::string pane = source.substr(head.size(), source.size() - head.size() - tail.size());
    if (pane.find_first_of("\"\n\\") != std::string::npos) return std::nullopt;
    return pane;
}

std::string PreferencePaneSession::directory() { return WorkspaceBackend::current().sessionDirectory(); }

std::string PreferencePaneSession::socketPath() { return directory() + "/quorva-settings.sock"; }

std::string PreferencePaneSession::hostProgramPath() {
    std::string inTree = productLayout().programs + "/" + kHostProcessName;
    if (access(inTree.c_str(), X_OK) == 0) return inTree;
    std::string onPath = findExecutable(kHostProcessName);
    return onPath.empty() ? kHostProcessName : onPath;
}

int PreferencePaneSession::request(const std::string& paneIdentifier, double timeoutSeconds, std::string* error) {
    const json request{{"command", kShowPaneCommand}, {"pane", paneIdentifier}};
    if (directory().empty()) {
        if (error) *error = "there is no safe folder to find the settings host in";
        return kApplicationNotRunning;
    }
    const std::string socket = socketPath();
    const double deadline = Clock::monotonicSeconds() + timeoutSeconds;
    std::string reason;
    for (;;) {
        double left = deadline - Clock::monotonicSeconds();
        // A host that is still starting answers after its pane has loaded, so it may take a while.
        if (auto answer = ControlClient::request(socket, request, std::max(left, 10.0), &reason)) {
            if (answer->value("ok", false)) return 0;
            if (error) *error = answer->value("error", "the settings host did not show the pane");
            return kNoSuchPane;
        }
        if (left <= 0) break;
        pause(0.02);
    }
    if (error) *error = "no settings host answers on " + socket + ": " + reason;
    return timeoutSeconds > 0 ? kTimeout : kApplicationNotRunning;
}

bool PreferencePaneSession::claim() {
    const std::string dir = directory();
    if (dir.empty()) {
        sessionLog("no safe session folder; this settings host runs on its own");
        return true;
    }
    const std::string lockPath = dir + "/quorva-settings.lock";
    // Never closed: the lock is the host's for as long as the process runs. A link in its place is
    // not followed, and only a file of this user's own is a lock.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())) {
        close(fd);
        fd = -1;
        errno = EPERM;
    }
    if (fd < 0) {
        sessionLog("cannot open " + lockPath + " (" + std::strerror(errno) + "); this settings host runs on its own");
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    const std::string socket = socketPath();
    unlink(socket.c_str());  // left by a host that ended without cleaning up
    ControlServer& server = ControlServer::shared();
    if (std::string serving = server.socketPath(); !serving.empty()) {
        // This process serves its controls on a socket already; the session's name points there.
        if (symlink(serving.c_str(), socket.c_str()) != 0)
            sessionLog("cannot publish " + socket + ": " + std::strerror(errno));
    } else if (!server.start(socket)) {
        sessionLog("cannot serve " + socket + "; a second launch will not find this settings host");
    }
    return true;
}

void PreferencePaneSession::serve(ShowPane showPane) {
    ControlServer::shared().registerCommand(kShowPaneCommand, [showPane = std::move(showPane)](const json& request) {
        std::string error;
        if (!showPane(request.value("pane", ""), &error)) throw ControlError(error);
        return json::object();
    });
}

int PreferencePaneSession::show(const std::string& paneIdentifier) {
    std::string error;
    if (request(paneIdentifier, 0, &error) == 0) return 0;
    auto host = std::make_shared<NSTask>();
    host->setLaunchPath(hostProgramPath());
    host->setArguments({"--pane", paneIdentifier});
    if (!host->launch(&error)) {
        sessionLog("cannot launch the settings host: " + error);
        return kApplicationNotRunning;
    }
    if (directory().empty()) return 0;  // a host on its own shows its --pane; there is no one to ask
    int status = request(paneIdentifier, 10, &error);
    if (status != 0) sessionLog("the settings host did not show " + paneIdentifier + ": " + error);
    return status;
}
