/*
 * Reads processes from a proc directory, which callers may replace with another root. processes()
 * collects the numeric entries, sorts them and describes each through process(), which combines
 * the directory's owner, the comm file and the exe link.
 */
#include "platform/linux/ProcFS.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr size_t kCommLength = 15;  // the kernel keeps at most this much of a name

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<ProcessDescription> ProcFS::process(int32_t pid, const std::string& proc) {
    if (pid <= 0) return std::nullopt;
    std::string dir = proc + "/" + std::to_string(pid);
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0) return std::nullopt;
    ProcessDescription described;
    described.pid = pid;
    described.uid = info.st_uid;
    described.name = firstLine(dir + "/comm");
    std::error_code ec;
    // This link is often unreadable, as for other users' processes; the path then stays empty and
    // the kernel's name is kept.
    fs::path exe = fs::read_symlink(dir + "/exe", ec);
    if (!ec) {
        described.path = exe.string();
        std::string file = exe.filename().string();
        // "gnome-screensav" fills all 15 characters and begins "gnome-screensaver", so the file
        // name replaces it. A full-length name that the file does not start with, such as one the
        // process gave itself, is kept.
        if (described.name.size() >= kCommLength && file.starts_with(described.name)) described.name = file;
    }
    // A comm file that cannot be read gives an empty name, as when the process ended after the
    // stat above.
    if (described.name.empty()) return std::nullopt;
    return described;
}

std::vector<ProcessDescription> ProcFS::processes(const std::string& proc) {
    std::vector<int32_t> pids;
    std::error_code ec;
    // With an error code given, a directory that cannot be opened yields an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(proc, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(int32_t(std::strtol(name.c_str(), nullptr, 10)));
    }
    std::sort(pids.begin(), pids.end());
    std::vector<ProcessDescription> out;
    // A process that ended since the listing gives nullopt and is left out.
    for (int32_t pid : pids)
        if (auto p = process(pid, proc)) out.push_back(std::move(*p));
    return out;
}
