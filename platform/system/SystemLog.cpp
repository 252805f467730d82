#include "platform/system/SystemLog.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The QUORVA_LOG file, opened once per path; the variable is read at every line so a test that
// sets it late is still served.
struct LogFile {
    std::mutex mutex;
    std::string path;
    int fd = -1;
};

LogFile& logFile() {
    static LogFile* file = new LogFile;  // lives for the process: threads may log while it exits
    return *file;
}

void appendLine(const std::string& line) {
    const char* wanted = std::getenv("QUORVA_LOG");
    if (!wanted || !*wanted) return;
    LogFile& file = logFile();
    std::lock_guard lock(file.mutex);
    if (file.fd < 0 || file.path != wanted) {
        if (file.fd >= 0) close(file.fd);
        file.path = wanted;
        file.fd = open(wanted, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (file.fd < 0) return;
    // One write per line: with O_APPEND, lines of several processes never interleave.
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(file.fd, line.data() + done, line.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

}  // namespace

namespace platform {

std::string escapeLogText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            escaped += hex;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void systemLog(int level, std::string_view text) {
    if (level < 0) level = 0;
    if (level > 7) level = 7;
    std::string escaped = escapeLogText(text);
    syslog(LOG_USER | level, "%s", escaped.c_str());
    appendLine(std::to_string(level) + " " + escaped + "\n");
}

}  // namespace platform
