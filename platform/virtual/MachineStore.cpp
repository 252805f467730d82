/*
 * Loads the machine's state and changes it as one locked step: read, mutate, raise the generation,
 * store. The memory store does this under a mutex. The directory store holds a lock file for the
 * whole update and writes a temporary file that it renames over the state, which lets load() read
 * without the lock. Other processes learn of a change through an inotify descriptor: wait on
 * changeDescriptor(), call consumeChanges() to drain it, then load() if that returned true.
 */
#include "platform/virtual/MachineStore.h"

#include "platform/corefoundation/FileLock.h"
#include "platform/foundation/FileContents.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>

namespace {

// Must equal the last part of statePath(), since consumeChanges() matches event names against it.
constexpr const char* kStateFile = "state.json";
// The state is small; anything far larger is not ours.
constexpr size_t kMaximumStateBytes = 4 << 20;

// Reads errno, so it has to run before another system call can overwrite it.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The generation of a new state: above every earlier one, also after a damaged file was replaced
// by a fresh state, since it never falls below the wall time in microseconds.
uint64_t nextGeneration(uint64_t stored, uint64_t known) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t wall = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
    // With stored 41 and known 57 the result is at least 58. The clock usually decides: 12 s and
    // 3,500,000 ns give 12003500. If the clock is set back, the two increments still keep the
    // number rising.
    return std::max({stored + 1, known + 1, wall});
}

}  // namespace

std::optional<MachineState> MemoryMachineStore::load(std::string* error) {
    std::lock_guard lock(mutex_);
    if (!state_ && error) *error = "no state yet";
    return state_;
}

std::optional<MachineState> MemoryMachineStore::update(const MachineState& fallback,
                                                       const std::function<void(MachineState&)>& mutation,
                                                       std::string*) {
    // Held while the mutation runs, so the mutation must not call this store again: the mutex is
    // not recursive.
    std::lock_guard lock(mutex_);
    // Works on a copy, so a mutation that throws leaves the stored state as it was.
    MachineState next = state_ ? *state_ : fallback;
    mutation(next);
    next.generation = nextGeneration(next.generation, fallback.generation);
    state_ = next;
    return next;
}

std::unique_ptr<DirectoryMachineStore> DirectoryMachineStore::open(const std::string& directory, bool create,
                                                                   std::string* error) {
    auto fail = [&](std::string reason) -> std::unique_ptr<DirectoryMachineStore> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (directory.empty()) return fail("no machine directory");
    // EEXIST is no failure yet, as the path may be the machine's existing directory; the checks
    // below decide whether it can be used.
    if (create && mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errnoText("cannot create " + directory));
    struct stat st {};
    if (stat(directory.c_str(), &st) != 0) return fail(errnoText("no machine at " + directory));
    if (!S_ISDIR(st.st_mode)) return fail(directory + " is not a directory");
    // Ownership is checked before the mode is changed, so a directory of another user is refused
    // and left untouched.
    if (st.st_uid != getuid()) return fail(directory + " belongs to another user");
    // The directory holds the control sockets: nobody else may reach into it.
    if ((st.st_mode & 0777) != 0700 && chmod(directory.c_str(), 0700) != 0)
        return fail(errnoText("cannot make " + directory + " private"));
    return std::unique_ptr<DirectoryMachineStore>(new DirectoryMachineStore(directory));
}

DirectoryMachineStore::~DirectoryMachineStore() {
    if (inotifyFd_ >= 0) close(inotifyFd_);
}

std::string DirectoryMachineStore::socketPath(int32_t pid) const {
    return directory_ + "/" + std::to_string(pid) + ".sock";
}

// Takes no lock, relying on write() to replace the file whole. Size, syntax and fields are checked
// in that order, so an oversized file is never parsed.
std::optional<MachineState> DirectoryMachineStore::load(std::string* error) {
    auto read = readFileContents(statePath());
    if (!read) {
        if (error) *error = "no state file " + statePath();
        return std::nullopt;
    }
    std::string content = std::move(*read);
    if (content.size() > kMaximumStateBytes) {
        if (error) *error = "state file " + statePath() + " is too large";
        return std::nullopt;
    }
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    auto json = nlohmann::json::parse(content, nullptr, false);
    if (json.is_discarded()) {
        if (error) *error = "state file " + statePath() + " is not JSON";
        return std::nullopt;
    }
    std::string reason;
    auto state = MachineState::fromJSON(json, &reason);
    if (!state && error) *error = "state file " + statePath() + ": " + reason;
    return state;
}

std::optional<MachineState> DirectoryMachineStore::update(const MachineState& fallback,
                                                          const std::function<void(MachineState&)>& mutation,
                                                          std::string* error) {
    // Kept until the function returns. Locking only the write would let two processes start from
    // the same state, and the later one would erase the other's change.
    FileLock lock(directory_ + "/state.lock");
    if (!lock.isLocked()) {
        if (error) *error = lock.error();
        return std::nullopt;
    }
    std::string reason;
    std::optional<MachineState> stored = load(&reason);
    // load() fails for an absent file as well as a damaged one. Only a file that still exists is
    // moved aside; an absent one just means starting from the fallback.
    if (!stored && access(statePath().c_str(), F_OK) == 0) {
        // Damaged: keep it for whoever wants to look, and go on from the last good state.
        std::string aside = statePath() + ".damaged";
        if (rename(statePath().c_str(), aside.c_str()) != 0) {
            if (error) *error = errnoText("cannot move the damaged state aside");
            return std::nullopt;
        }
        // The update goes on from here, so a caller can receive a state and a reason together.
        if (error) *error = reason + " (moved to " + aside + ")";
    }
    MachineState next = stored ? *stored : fallback;
    mutation(next);
    // Counts from the stored generation, not from next, so whatever a mutation does to that field
    // has no effect.
    next.generation = nextGeneration(stored ? stored->generation : 0, fallback.generation);
    if (!write(next, error)) return std::nullopt;
    return next;
}

bool DirectoryMachineStore::write(const MachineState& state, std::string* error) {
    // The pid keeps processes from sharing a temporary file, and staying in the same directory
    // keeps the rename within one file system. Events under this name are ignored by
    // consumeChanges().
    std::string temporary = statePath() + ".tmp." + std::to_string(getpid());
    std::string content = state.toJSON().dump(1) + "\n";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = errnoText("cannot write " + temporary);
        return false;
    }
    // Replaced whole by a rename, so a reader sees the old state or the new one. No fsync: the
    // machine's state need not outlive a power cut, and syncing it cost an agent's start most of
    // its time on a busy disk.
    bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    // close() stands first so that the descriptor is released even when the write has failed.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), statePath().c_str()) != 0) {
        if (error) *error = errnoText("cannot replace " + statePath());
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Creates the watch on first use and keeps it for the store's lifetime. It watches the directory,
// because each rename puts a new file under the state's name and a watch on the old file would
// miss later changes. After a failure the field is -1 again, so the next call retries.
int DirectoryMachineStore::changeDescriptor() const {
    std::lock_guard lock(watchMutex_);
    if (inotifyFd_ < 0) {
        inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotifyFd_ >= 0 && inotify_add_watch(inotifyFd_, directory_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(inotifyFd_);
            inotifyFd_ = -1;
        }
    }
    return inotifyFd_;
}

bool DirectoryMachineStore::consumeChanges() {
    std::lock_guard lock(watchMutex_);
    if (inotifyFd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    // Reads until nothing is left; the descriptor is non-blocking, so the last read fails instead
    // of waiting. Leftover events would keep it readable.
    for (;;) {
        ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= n;) {
            auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && std::strcmp(event->name, kStateFile) == 0) changed = true;
            // Events vary in length. One for state.json has a 16-byte header and a name padded to
            // 16 bytes, so the next begins 32 bytes on.
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}
