/*
 * Tells whether a watched file may have changed by draining a non-blocking inotify instance and
 * flagging the entries its events name. A handle is an index into entries_; a question reads the
 * pending events first, then reports and clears that entry's flag. Files in one folder share a
 * kernel watch, since inotify returns the same descriptor for the same folder. Once a watch has
 * ended, the caller has to call watch again for a new handle.
 */
#include "platform/corefoundation/FileChangeWatch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Whatever can change what a read of a file in the folder finds, the folder's own end included.
constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                             IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The kernel sends IN_IGNORED and IN_UNMOUNT unasked, so kEvents does not list them.
constexpr uint32_t kWatchEnded = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

FileChangeWatch& FileChangeWatch::shared() {
    static FileChangeWatch* watch = [] {
        pthread_atfork(nullptr, nullptr, &FileChangeWatch::forgetInForkedChild);
        return new FileChangeWatch;  // lives for the process
    }();
    return *watch;
}

void FileChangeWatch::forgetInForkedChild() {
    FileChangeWatch& self = shared();
    // Closes only the child's copy; the parent's instance stays open. The child's next watch call
    // opens one of its own.
    if (self.fd_ >= 0) close(self.fd_);
    self.fd_ = -1;
    for (Entry& entry : self.entries_) {
        entry.descriptor = -1;
        entry.changed = true;
    }
}

FileChangeWatch::Handle FileChangeWatch::watch(const std::string& folder, const std::string& name) {
    if (fd_ < 0 && !unavailable_) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // An interrupted call may be tried again later; any other failure is final.
        unavailable_ = fd_ < 0 && errno != EINTR;
    }
    if (fd_ < 0) return kNone;
    int descriptor = inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (descriptor < 0) return kNone;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].descriptor < 0 && entries_[i].name.empty()) {
            // Only a slot given up through unwatch is reused. An ended watch keeps its name, so
            // its index is not handed out while a caller still holds it.
            entries_[i] = {descriptor, name};
            return Handle(i);
        }
    entries_.push_back({descriptor, name});
    return Handle(entries_.size() - 1);
}

bool FileChangeWatch::mayHaveChanged(Handle& handle) {
    if (handle == kNone) return true;
    readEvents();
    Entry& entry = entries_[size_t(handle)];
    if (entry.descriptor < 0) {
        unwatch(handle);
        return true;
    }
    bool changed = entry.changed;
    entry.changed = false;
    return changed;
}

void FileChangeWatch::unwatch(Handle& handle) {
    if (handle == kNone) return;
    Entry& entry = entries_[size_t(handle)];
    int descriptor = entry.descriptor;
    // Reset before the search below, so that the entry does not count itself as another user of
    // the descriptor.
    entry = {-1, {}};
    handle = kNone;
    // The kernel's watch goes with the last file that needs it.
    if (descriptor < 0) return;
    for (const Entry& other : entries_)
        if (other.descriptor == descriptor) return;
    inotify_rm_watch(fd_, descriptor);
}

void FileChangeWatch::endWatches(int descriptor) {
    for (Entry& entry : entries_)
        if (entry.descriptor == descriptor) {
            entry.descriptor = -1;
            entry.changed = true;
        }
    // A folder moved elsewhere would go on being watched there.
    inotify_rm_watch(fd_, descriptor);
}

void FileChangeWatch::readEvents() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EAGAIN: nothing more has happened
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in size: a fixed header followed by len bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // The queue overflowed and events were lost, so any file may have changed.
                for (Entry& entry : entries_) entry.changed = true;
            } else if (event->mask & kWatchEnded) {
                endWatches(event->wd);
            } else {
                // A len of zero means the event concerns the folder itself and carries no name to
                // compare.
                for (Entry& entry : entries_)
                    if (entry.descriptor == event->wd && event->len && entry.name == event->name) entry.changed = true;
            }
        }
    }
}
