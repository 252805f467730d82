/*
 * Takes a blocking exclusive flock in the constructor and drops it by closing the descriptor; fd_
 * is set only once both steps have succeeded, so a failed object owns nothing.
 */
#include "platform/corefoundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FileLock::FileLock(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    int r;
    // A signal can interrupt the wait; ask again.
    do {
        r = flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        error_ = "cannot lock " + path + ": " + std::strerror(errno);
        close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor releases the lock
}
