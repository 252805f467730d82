#pragma once
// Whether a settings file may have changed since it was last looked at, from one inotify instance
// of the process that watches the files' folders. Asking costs one non-blocking read of that
// instance where a look at the file costs a walk of its whole path, and it is never late: the
// kernel queues an event before the change that caused it returns to its writer, so every change
// made before a question is in its answer. Not thread-safe: the preferences store serialises calls.
#include <string>
#include <vector>

class FileChangeWatch {
public:
    using Handle = int;
    static constexpr Handle kNone = -1;

    static FileChangeWatch& shared();

    // Watches the file `name` in `folder` from now on; kNone when the folder cannot be watched (it
    // does not exist, or the system has no instance or watch to spare).
    Handle watch(const std::string& folder, const std::string& name);
    // True when something may have happened to the file since the watch began or since the last
    // call that said so. When the watch has ended (the folder went away, or the process forked)
    // the answer is true and `handle` becomes kNone.
    bool mayHaveChanged(Handle& handle);
    void unwatch(Handle& handle);

private:
    FileChangeWatch() = default;
    struct Entry {
        int descriptor;  // the kernel's watch of the folder; -1 once it has ended
        std::string name;
        bool changed = false;
    };
    void readEvents();
    void endWatches(int descriptor);
    // In a forked child the instance is its parent's too: reading it would take the parent's events.
    static void forgetInForkedChild();

    int fd_ = -1;
    bool unavailable_ = false;  // the system refused an instance: not asked again
    std::vector<Entry> entries_;
};
