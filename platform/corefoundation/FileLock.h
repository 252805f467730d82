#pragma once
// An exclusive advisory lock (flock) on a lock file, held for the object's lifetime. Serialises the
// read-merge-replace of a settings file between processes; the lock file itself carries no data.
#include <string>

class FileLock {
public:
    // Creates the lock file (mode 0600) when needed and blocks until the lock is held.
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file could not be opened or locked; the reason is in error().
    bool isLocked() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};
