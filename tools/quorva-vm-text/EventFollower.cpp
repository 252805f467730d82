/*
 * Uses inotify only as a wake-up: a notice makes readAppended read the file from its own offset to
 * the end, cut the bytes into lines and pass on the objects.
 */
#include "tools/quorva-vm-text/EventFollower.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

EventFollower::~EventFollower() {
    // The run loop's callback captures this and reads both descriptors, so it goes before they are
    // closed.
    if (watchId_) RunLoop::main().removeWatch(*watchId_);
    if (file_ >= 0) close(file_);
    if (watch_ >= 0) close(watch_);
}

bool EventFollower::start(const std::string& path, Callback callback, std::string* error) {
    callback_ = std::move(callback);
    file_ = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (file_ < 0 || watch_ < 0 || inotify_add_watch(watch_, path.c_str(), IN_MODIFY) < 0) {
        *error = "cannot follow " + path + ": " + std::strerror(errno);
        return false;
    }
    // The inotify watch already exists here, so whatever is appended after this point raises a
    // notice.
    lseek(file_, 0, SEEK_END);
    watchId_ = RunLoop::main().watchReadable(watch_, [this] {
        alignas(inotify_event) char buffer[4096];
        while (read(watch_, buffer, sizeof buffer) > 0) {  // each notice only says the file grew
        }
        readAppended();
    });
    return true;
}

void EventFollower::readAppended() {
    char buffer[65536];
    ssize_t n;
    while ((n = read(file_, buffer, sizeof buffer)) > 0) {
        partialLine_.append(buffer, size_t(n));
        size_t start = 0;
        for (size_t end; (end = partialLine_.find('\n', start)) != std::string::npos; start = end + 1) {
            // With exceptions off, bad JSON gives a discarded value, which is not an object.
            auto event = nlohmann::json::parse(partialLine_.begin() + long(start), partialLine_.begin() + long(end), nullptr, false);
            if (event.is_object()) callback_(event);
        }
        partialLine_.erase(0, start);
        if (partialLine_.size() > kMaximumLineLength) partialLine_.clear();
    }
}
