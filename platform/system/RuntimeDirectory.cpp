#include "platform/system/RuntimeDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool isPrivateDirectory(const std::string& path, std::string* error) {
    auto refuse = [&](const std::string& reason) {
        if (error) *error = path + " " + reason;
        return false;
    };
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return refuse("is not a directory");
    if (info.st_uid != getuid()) return refuse("belongs to uid " + std::to_string(info.st_uid));
    if (info.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return refuse(std::string("may be entered by others (mode ") + mode + ")");
    }
    return true;
}

std::optional<std::string> userRuntimeDirectory(std::string* error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (runtime && *runtime) {
        dir = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorva-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);  // an existing one is checked like any other
    }
    if (!isPrivateDirectory(dir, error)) return std::nullopt;
    return dir;
}
