#include "platform/foundation/NSProcessInfo.h"

#include "platform/foundation/FileContents.h"

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>

namespace {

struct Arguments {
    std::mutex mutex;
    std::optional<std::vector<std::string>> fromMain;
};

Arguments& recorded() {
    static Arguments* arguments = new Arguments;  // lives for the process
    return *arguments;
}

std::vector<std::string> readCommandLine() {
    std::string all = readFileContents("/proc/self/cmdline").value_or("");
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace

NSProcessInfo* NSProcessInfo::processInfo() {
    static NSProcessInfo* info = new NSProcessInfo;  // lives for the process
    return info;
}

void NSProcessInfo::setArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; argv && i < argc; ++i)
        if (argv[i]) arguments.emplace_back(argv[i]);
    std::lock_guard lock(recorded().mutex);
    recorded().fromMain = std::move(arguments);
}

std::vector<std::string> NSProcessInfo::arguments() const {
    {
        std::lock_guard lock(recorded().mutex);
        if (recorded().fromMain) return *recorded().fromMain;
    }
    return readCommandLine();
}

std::string NSProcessInfo::executablePath() const {
    // A running process keeps its executable: read the link once (every recorded machine event asks).
    static const std::string* path = [] {
        std::error_code ec;
        auto link = std::filesystem::read_symlink("/proc/self/exe", ec);
        return new std::string(ec ? std::string() : link.string());
    }();
    return *path;
}

std::string NSProcessInfo::processName() const {
    // The executable does not change while the process runs: its name is worked out once.
    static const std::string* fromExecutable = [] {
        return new std::string(std::filesystem::path(NSProcessInfo::processInfo()->executablePath()).filename().string());
    }();
    if (!fromExecutable->empty()) return *fromExecutable;
    std::string path;
    {
        auto arguments = this->arguments();
        if (!arguments.empty()) path = arguments[0];
    }
    return std::filesystem::path(path).filename().string();
}

int NSProcessInfo::processIdentifier() const { return int(getpid()); }
