/*
 * Reads a descriptor to its end in blocks, retrying reads that a signal interrupted; an empty file
 * gives an empty string, not nullopt.
 */
#include "platform/foundation/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::optional<std::string> readFileContents(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat st {};
    // The size only saves reallocations; the loop decides where the content ends.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // close may change errno, which the caller reads.
            int error = errno;
            close(fd);
            errno = error;
            return std::nullopt;
        }
    }
    close(fd);
    return bytes;
}
