/*
 * Forwards requests about running applications, launches and opening URLs or files to the current
 * WorkspaceBackend, fetched anew for each request. An NSRunningApplication is a snapshot of one
 * process description, and only its two terminate calls consult the live list again. Failures come
 * back to the caller as false or null.
 */
#include "platform/appkit/NSWorkspace.h"

#include "platform/backend/BackendSlot.h"
#include "platform/system/RuntimeDirectory.h"
#include "platform/system/SystemLog.h"
#include "platform/system/SystemPath.h"
#include "platform/system/asl.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

namespace {

// Constant-initialized, so the slot is ready even for static constructors in other files, whatever
// their order.
constinit BackendSlot<WorkspaceBackend> backendSlot{&Backend::workspace};

bool isRunning(int32_t pid) {
    for (const auto& p : WorkspaceBackend::current().runningApplications())
        if (p.pid == pid) return true;
    return false;
}

// X.app/Contents/MacOS/X -> X.app
std::optional<std::string> bundlePathOf(const std::string& executable) {
    // The last marker wins, so a helper nested in another bundle gives its own bundle. In
    // /Applications/A.app/Contents/MacOS/A the marker starts at 15, and 15 + 4 characters keep the
    // ".app": /Applications/A.app.
    auto marker = executable.rfind(".app/Contents/MacOS/");
    if (marker == std::string::npos) return std::nullopt;
    return executable.substr(0, marker + 4);
}

}  // namespace

WorkspaceBackend& WorkspaceBackend::current() { return backendSlot.current(); }

void WorkspaceBackend::install(WorkspaceBackend* backend) { backendSlot.install(backend); }

std::string WorkspaceBackend::sessionDirectory() {
    std::string error;
    if (auto dir = userRuntimeDirectory(&error)) return *dir;
    // Each failing call returns an empty path, but only the first in the process reports its
    // reason; call_once keeps that true across threads.
    static std::once_flag told;
    std::call_once(told, [&] {
        std::string line = "refusing the runtime folder: " + error;
        std::fprintf(stderr, "%s\n", line.c_str());
        platform::systemLog(ASL_LEVEL_WARNING, line);
    });
    return {};
}

std::optional<std::string> NSRunningApplication::bundleIdentifier() const {
    if (process_.bundleIdentifier.empty()) return std::nullopt;
    return process_.bundleIdentifier;
}

std::optional<NSURL> NSRunningApplication::executableURL() const {
    if (process_.path.empty()) return std::nullopt;
    return NSURL::fileURLWithPath(process_.path);
}

std::optional<NSURL> NSRunningApplication::bundleURL() const {
    auto bundle = bundlePathOf(process_.path);
    if (!bundle) return std::nullopt;
    return NSURL::fileURLWithPath(*bundle);
}

bool NSRunningApplication::forceTerminate() {
    // The description may be old, so the pid is looked up in the current list first; a process
    // that has ended gives false without a request to the backend.
    return isRunning(process_.pid) && WorkspaceBackend::current().terminate(process_.pid, true);
}

bool NSRunningApplication::terminate() {
    return isRunning(process_.pid) && WorkspaceBackend::current().terminate(process_.pid, false);
}

NSWorkspace* NSWorkspace::sharedWorkspace() {
    // Never destroyed, so the pointer handed out stays valid until the process ends.
    static auto* workspace = new std::shared_ptr<NSWorkspace>(std::make_shared<NSWorkspace>());
    return workspace->get();
}

std::vector<std::shared_ptr<NSRunningApplication>> NSWorkspace::runningApplications() const {
    std::vector<std::shared_ptr<NSRunningApplication>> out;
    for (auto& p : WorkspaceBackend::current().runningApplications())
        out.push_back(std::make_shared<NSRunningApplication>(std::move(p)));
    return out;
}

std::shared_ptr<NSRunningApplication> NSWorkspace::launchApplicationAtURL(const NSURL& url, NSWorkspaceLaunchOptions,
                                                                          const std::optional<Value::Dictionary>&,
                                                                          std::string* error) {
    if (!url.isFileURL()) {
        if (error) *error = "not a file URL: " + url.absoluteString();
        return nullptr;
    }
    auto& backend = WorkspaceBackend::current();
    auto pid = backend.launch(url.path(), error);
    if (!pid) return nullptr;
    // launch yields only a pid; the rest of the description comes from a list taken after it, a
    // temporary whose entries can be moved from.
    for (auto& p : backend.runningApplications())
        if (p.pid == *pid) return std::make_shared<NSRunningApplication>(std::move(p));
    return nullptr;
}

bool NSWorkspace::launchApplication(const std::string& appName) {
    if (appName.empty()) return false;
    if (appName.front() == '/') return WorkspaceBackend::current().launch(appName, nullptr).has_value();
    std::string bundle = appName.ends_with(".app") ? appName : appName + ".app";
    // Stays in use when no folder holds the bundle, so the backend still gets a path and decides
    // the outcome. For "Mail" the loop tries /Applications/Mail.app, then
    // /System/Applications/Mail.app and so on; the first directory found wins.
    std::string path = "/Applications/" + bundle;
    for (const char* folder : {"/Applications/", "/System/Applications/", "/System/Library/CoreServices/"}) {
        struct stat st {};
        // Only this check goes through systemPath; the backend is given the plain path.
        if (stat(systemPath(folder + bundle).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            path = folder + bundle;
            break;
        }
    }
    return WorkspaceBackend::current().launch(path, nullptr).has_value();
}

bool NSWorkspace::openURL(const NSURL& url) { return WorkspaceBackend::current().openURL(url.absoluteString()); }

bool NSWorkspace::openFile(const std::optional<std::string>& path) { return openFile(path, std::nullopt); }

bool NSWorkspace::openFile(const std::optional<std::string>& path, const std::optional<std::string>& application) {
    if (!path || path->empty()) return false;
    return WorkspaceBackend::current().openFile(*path, application.value_or(""));
}
