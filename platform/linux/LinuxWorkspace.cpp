/*
 * Lists, ends and starts the user's programs. Every start ends in spawn(), which runs one NSTask
 * with an argument vector. A path goes there through executableOf(), which resolves bundles, or
 * through launchHelper() when it names a tablet driver's application; URLs, and files without a
 * usable application, go through openWithDesktop().
 */
#include "platform/linux/LinuxWorkspace.h"

#include "platform/foundation/NSTask.h"
#include "platform/linux/ProcFS.h"
#include "platform/linux/TabletDriverPrograms.h"
#include "platform/system/ExecutableSearch.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Returns the pid of the started process, or nullopt with the reason from NSTask in error. For a
// helper started as a user unit that pid is systemctl's, not the helper's.
std::optional<int32_t> spawn(const std::string& program, std::vector<std::string> arguments, std::string* error) {
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath(program);
    task->setArguments(std::move(arguments));
    if (!task->launch(error)) return std::nullopt;
    return task->processIdentifier();
}

// The desktop's opener with one argument, the URL or file; a leading '-' cannot become an option.
bool openWithDesktop(const std::string& target) {
    std::string opener = findExecutable("xdg-open");
    if (opener.empty() || target.empty() || target.front() == '-') return false;
    return spawn(opener, {target}, nullptr).has_value();
}

// A tablet driver's application is its helper: the program with its arguments, or the user unit
// started by the user's service manager.
std::optional<int32_t> launchHelper(const TabletDriverPrograms::Helper& helper, std::string* error) {
    if (!helper.unit.empty()) {
        std::string systemctl = findExecutable("systemctl");
        if (systemctl.empty()) {
            if (error) *error = "no systemctl to start " + helper.unit;
            return std::nullopt;
        }
        return spawn(systemctl, {"--user", "start", helper.unit}, error);
    }
    // The first element is the program, so command must not be empty when the helper has no unit;
    // the remaining elements become its arguments.
    std::string program = LinuxWorkspace::executableOf(helper.command[0]);
    if (program.empty()) {
        if (error) *error = "no tablet helper program at " + helper.command[0];
        return std::nullopt;
    }
    return spawn(program, {helper.command.begin() + 1, helper.command.end()}, error);
}

}  // namespace

std::vector<ProcessDescription> LinuxWorkspace::runningApplications() {
    std::vector<ProcessDescription> own;
    uint32_t self = uint32_t(getuid());
    for (auto& p : ProcFS::processes())
        if (p.uid == self) own.push_back(std::move(p));
    // Runs after the uid filter, so it is given only this user's processes.
    TabletDriverPrograms::showHelpersAsDrivers(own);
    return own;
}

bool LinuxWorkspace::terminate(int32_t pid, bool force) {
    auto process = ProcFS::process(pid);
    // ProcFS::process() gives nullopt for a pid of 0 or below, which matters because kill() would
    // take such a number as a process group or as every process. Processes of other users and this
    // process itself are refused too.
    if (!process || process->uid != uint32_t(getuid()) || pid == int32_t(getpid())) return false;
    return kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

std::string LinuxWorkspace::executableOf(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path given(path);
    std::string program = path;
    // "/opt/Pen.app" becomes "/opt/Pen.app/Contents/MacOS/Pen"; the executable must be named like
    // the bundle.
    if (given.extension() == ".app") program = (given / "Contents" / "MacOS" / given.stem()).string();
    struct stat info {};
    // Directories usually pass the X_OK test as well, so the regular file check is what rejects
    // them.
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(program.c_str(), X_OK) != 0) return {};
    return program;
}

std::optional<int32_t> LinuxWorkspace::launch(const std::string& path, std::string* error) {
    // Asked before the path is resolved, so a driver application needs no file at that path: its
    // helper is started instead.
    if (auto helper = TabletDriverPrograms::helperOfApplication(path)) return launchHelper(*helper, error);
    std::string program = executableOf(path);
    if (program.empty()) {
        if (error) *error = "no application at " + path;
        return std::nullopt;
    }
    return spawn(program, {}, error);
}

bool LinuxWorkspace::openURL(const std::string& url) { return openWithDesktop(url); }

bool LinuxWorkspace::openFile(const std::string& path, const std::string& application) {
    if (access(path.c_str(), F_OK) != 0) return false;
    // The started program gets a path that does not depend on its working directory. It also
    // begins with '/', so a file named "-notes.txt" passes the leading '-' test in
    // openWithDesktop().
    std::string absolute = std::filesystem::absolute(path).string();
    if (!application.empty()) {
        std::string found = findExecutable(application);
        // The application may be a name on the search path or a path of its own, bundles included.
        // If neither gives an executable, the desktop's opener takes the file; a program that was
        // found but fails to start gives false, with no second try.
        std::string program = executableOf(found.empty() ? application : found);
        if (!program.empty()) return spawn(program, {absolute}, nullptr).has_value();
    }
    return openWithDesktop(absolute);
}
