/*
 * Keeps one settings file in memory and merges this process's changes into it. Reads let pending_
 * win over cache_, which refreshIfChanged() brings up to date after asking the folder watch and
 * then the file's identity whether the bytes must be read again. Changes wait in pending_ until
 * synchronize() takes the file lock, obtains the current contents, merges, and renames a finished
 * temporary file into place. cacheIdentity_ says which version cache_ holds, so code that changes
 * one must update or reset the other. A damaged file is renamed aside before anything is written;
 * an unreadable one is left alone.
 */
#include "platform/corefoundation/PreferencesDomain.h"

#include "platform/corefoundation/FileLock.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PropertyList.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// On standard error for whoever runs the process, and in the system log for the record.
void logLine(const std::string& text) {
    std::string line = "CFPreferences: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

// An empty HOME counts as unset; the password database is asked next, and the root folder is the
// last resort.
std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// UTC to the second, 16 characters. Two calls within one second give the same text, so
// moveAsideIfUnchanged() adds a counter when the name is taken.
std::string timestamp() {
    time_t t = time_t(Clock::shared().unixSeconds());
    tm parts{};
    gmtime_r(&t, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &parts);
    return buf;
}

// False has two meanings: a read failed, with errno set, or the data passed kMaxFileSize. The size
// is checked after each block because a file can grow after fstat() measured it.
bool readAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, size_t(n));
        if (out.size() > size_t(PreferencesDomain::kMaxFileSize)) return false;
    }
}

// write() may take only part of the bytes, so done moves on by what was accepted. A result of 0
// counts as failure, or the loop might never end.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// The name becomes a file name. At 200 bytes, the longest form made from it adds ".plist" (6),
// ".damaged-" (9), the timestamp (16) and "-998" (4), which makes 235 and stays within the 255
// bytes Linux file systems usually allow. "com.example.app" passes; ".app", "app." and "a..b" do
// not.
bool PreferencesDomain::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string PreferencesDomain::directory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are ignored, as the base-directory convention asks.
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : homeDirectory() + "/.config";
    return base + "/quorva/preferences";
}

// path_ is built from the members, not from the moved-from parameters, so name_ and directory_
// must stay declared before path_.
PreferencesDomain::PreferencesDomain(std::string name, std::string directory)
    : name_(std::move(name)), directory_(std::move(directory)), path_(directory_ + "/" + name_ + ".plist") {}

// A pending removal is a stored nullopt, so it is returned as "no value" without looking at the
// file, even when the file still holds the key.
std::optional<Value> PreferencesDomain::copyValue(const std::string& key) {
    if (auto p = pending_.find(key); p != pending_.end()) return p->second;
    refreshIfChanged();
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

// Touches memory only. A later change of the same key replaces the earlier one, and a removal is
// stored rather than erased, since synchronize() has to apply it to the file.
void PreferencesDomain::setValue(const std::string& key, std::optional<Value> value) {
    pending_.insert_or_assign(key, std::move(value));
}

Value::Dictionary PreferencesDomain::copyAll() {
    refreshIfChanged();
    // The changes are laid over a copy: cache_ must go on matching the file version named by
    // cacheIdentity_.
    Value::Dictionary all = cache_;
    for (auto& [key, value] : pending_) {
        if (value)
            all.insert_or_assign(key, *value);
        else
            all.erase(key);
    }
    return all;
}

// Times become one count of nanoseconds, widened to 64 bits before multiplying: 3 s and 5 ns give
// 3000000005.
PreferencesDomain::FileIdentity PreferencesDomain::identityFrom(const struct stat& st) {
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Three outcomes: an identity, an identity with exists false when there is no such file, and
// nullopt when stat() failed otherwise and nothing is known. Callers must not take nullopt for a
// missing file.
std::optional<PreferencesDomain::FileIdentity> PreferencesDomain::identityOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileIdentity{};
        return std::nullopt;
    }
    return identityFrom(st);
}

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something else";
}

}  // namespace

// Missing is the default state and stays only when open() reports ENOENT. Any reason set before
// parsing means Unreadable; bytes that were read but do not parse to a dictionary mean Damaged,
// which is the state that lets the file be moved aside.
PreferencesDomain::FileContents PreferencesDomain::readFile() const {
    FileContents contents;
    // Non-blocking, so that a FIFO or device in the file's place answers at once instead of
    // waiting for a writer; only a regular file is read.
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            contents.state = FileState::Unreadable;
            contents.reason = std::strerror(errno);
        }
        return contents;
    }
    struct stat st {};
    std::string bytes;
    if (fstat(fd, &st) != 0) {
        contents.reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        contents.reason = std::string(kindOf(st.st_mode)) + ", not a regular file";
    } else if (st.st_size > kMaxFileSize) {
        contents.reason = "larger than " + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB";
    } else if (errno = 0; !readAll(fd, bytes)) {
        // errno was cleared before the read, so 0 here means that no call failed and readAll()
        // stopped at the size limit.
        contents.reason = errno ? std::strerror(errno) : "grew while it was read";
    }
    close(fd);
    if (!contents.reason.empty()) {
        contents.state = FileState::Unreadable;
        return contents;
    }
    // Taken from the open descriptor, not the path, so it belongs to the file the bytes came from
    // even if the path has been replaced since. It is set before parsing because
    // moveAsideIfUnchanged() compares it for a damaged file.
    contents.identity = identityFrom(st);
    std::string error;
    auto value = PropertyList::parse(bytes, &error, &contents.format);
    if (!value || !value->isDictionary()) {
        contents.state = FileState::Damaged;
        contents.reason = value ? "not a dictionary" : error;
        return contents;
    }
    contents.state = FileState::Loaded;
    contents.values = std::move(*value->asDictionary());
    return contents;
}

namespace {

constexpr int64_t kRacyWindowNs = 100'000'000;  // well above any file system's timestamp tick

int64_t wallClockNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// With a change at 5.00 s and the identity taken at 5.03 s, the 30 ms gap is below the 100 ms
// window and the cache is racy; taken at 5.20 s it is not. A clock set back makes the gap
// negative, which also counts as racy. A missing file is never racy.
bool PreferencesDomain::cacheIsRacy() const {
    return cacheIdentity_ && cacheIdentity_->exists && cacheTakenAtNs_ - cacheIdentity_->changedNs < kRacyWindowNs;
}

void PreferencesDomain::takeCacheIdentity(std::optional<FileIdentity> identity) {
    cacheIdentity_ = identity;
    cacheTakenAtNs_ = wallClockNs();
}

// lstat() looks at the link itself; stat() would follow it and hide that the file lives elsewhere.
void PreferencesDomain::watchFolder() {
    FileChangeWatch& changes = FileChangeWatch::shared();
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        changes.unwatch(watch_);
        return;
    }
    if (watch_ == FileChangeWatch::kNone) watch_ = changes.watch(directory_, name_ + ".plist");
}

// Goes from the cheapest check to the dearest: the watch, then stat(), then reading and parsing.
// Each early return leaves the cache as it is.
void PreferencesDomain::refreshIfChanged() {
    if (watch_ != FileChangeWatch::kNone && !FileChangeWatch::shared().mayHaveChanged(watch_)) return;
    watchFolder();
    auto now = identityOf(path_);
    // If nothing can be learned about the file, or this version has already proved unusable, the
    // cache stays as the last attempt left it.
    if (!now || now == unusableIdentity_) return;
    if (now == cacheIdentity_ && !cacheIsRacy()) return;
    if (!now->exists) {
        cache_.clear();
        cacheFormat_ = PropertyList::Format::XML;
        takeCacheIdentity(*now);
        return;
    }
    FileContents contents = readFile();
    switch (contents.state) {
        case FileState::Loaded:
            cache_ = std::move(contents.values);
            cacheFormat_ = contents.format;
            takeCacheIdentity(contents.identity);
            unusableIdentity_.reset();
            return;
        case FileState::Missing:
            cache_.clear();
            cacheFormat_ = PropertyList::Format::XML;
            takeCacheIdentity(FileIdentity{});
            return;
        case FileState::Damaged: {
            // synchronize() must not call this function while it holds its own lock: flock() on a
            // second descriptor of the same file would wait for the first, even within one
            // process.
            FileLock lock(directory_ + "/" + name_ + ".plist.lock");
            cache_.clear();
            cacheIdentity_.reset();  // after a move the next read looks at whatever is there now
            // Left in place, it reads as empty; a synchronise tries to move it again before writing.
            if (!lock.isLocked())
                logLine(path_ + " is damaged (" + contents.reason + ") and could not be moved aside (" +
                        lock.error() + "); the domain reads as empty");
            if (!lock.isLocked() || !moveAsideIfUnchanged(contents)) unusableIdentity_ = contents.identity;
            return;
        }
        case FileState::Unreadable:
            // Keep what we had, but not as this version: a synchronise must not write over it.
            if (unusableIdentity_ != *now) logLine("cannot read " + path_ + ": " + contents.reason);
            cacheIdentity_.reset();
            unusableIdentity_ = *now;
            return;
    }
}

// True means the damaged version no longer stands at path_, whether it was moved here or replaced
// by someone else, so the caller may read the path again.
bool PreferencesDomain::moveAsideIfUnchanged(const FileContents& damaged) {
    auto now = identityOf(path_);
    if (!now) return false;
    if (*now != damaged.identity) return true;  // replaced since we read it: not ours to move
    std::string base = path_ + ".damaged-" + timestamp();
    std::string aside = base;
    // RENAME_NOREPLACE keeps an earlier damaged copy from being overwritten. The plain name is
    // tried first, then "-1", "-2" and so on; an error other than EEXIST ends the attempts.
    for (int n = 1; n < 1000; ++n) {
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            logLine(path_ + " is damaged (" + damaged.reason + "); moved aside to " + aside +
                    ", the domain reads as empty");
            return true;
        }
        if (errno != EEXIST) break;
        aside = base + "-" + std::to_string(n);
    }
    logLine(path_ + " is damaged (" + damaged.reason + ") and could not be moved aside: " + std::strerror(errno));
    return false;
}

// For "/home/u/.config" the prefixes are "/home", "/home/u" and the whole path; the last pass
// finds no slash, and npos makes substr() take everything. A failed mkdir() is accepted when a
// folder, or a link to one, is already there.
bool PreferencesDomain::ensureDirectory(std::string& error) const {
    // Every missing component is created private to the user.
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = directory_.find('/', slash + 1);
        std::string prefix = directory_.substr(0, slash);
        struct stat st {};
        if (mkdir(prefix.c_str(), 0700) != 0 && !(stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            error = "cannot create " + prefix + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool PreferencesDomain::writeAtomically(const std::string& bytes, std::string& error) const {
    // The temporary file is created beside the target because rename() is atomic only within one
    // file system.
    std::string temp = path_ + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        error = "cannot create a file in " + directory_ + ": " + std::strerror(errno);
        return false;
    }
    // A modification time to the nanosecond tells this version from every earlier one, even when
    // the inode number of a replaced file is reused within one tick of the file system's clock.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, now};
    // The order matters: writing would change the modification time again, so it is set after the
    // data, and fsync() comes before the rename so that the name does not point to data still
    // unsaved.
    bool ok = writeAll(fd, bytes) && futimens(fd, times) == 0 && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path_.c_str()) == 0) return true;
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
}

// Returns that keep pending_ allow a later call to try again; it is emptied only after a
// successful write or when the merged file would be too large.
bool PreferencesDomain::synchronize() {
    if (pending_.empty()) {
        refreshIfChanged();
        return true;
    }
    std::string error;
    if (!ensureDirectory(error)) {
        logLine(error);
        return false;
    }
    FileLock lock(directory_ + "/" + name_ + ".plist.lock");
    if (!lock.isLocked()) {
        logLine(lock.error());
        return false;
    }
    removeStaleTemporaries();
    FileContents contents;
    // The cache may stand in for the file only if its identity still matches and is not racy. The
    // lock is already held, so another writer using it cannot replace the file between this check
    // and the rename.
    if (cacheIdentity_ && !cacheIsRacy() && identityOf(path_) == cacheIdentity_) {
        contents.state = cacheIdentity_->exists ? FileState::Loaded : FileState::Missing;
        contents.values = cache_;
        contents.format = cacheFormat_;
    } else {
        contents = readFile();
    }
    // Never write over what could not be read or moved aside.
    if (contents.state == FileState::Unreadable) {
        logLine("cannot read " + path_ + " (" + contents.reason + "); changes kept until it can be");
        return false;
    }
    if (contents.state == FileState::Damaged) {
        if (!moveAsideIfUnchanged(contents)) return false;
        contents = readFile();  // normally nothing now; whatever replaced it otherwise
        if (contents.state == FileState::Damaged || contents.state == FileState::Unreadable) return false;
    }
    // Done before merging, so that one value the format cannot hold does not make the whole file
    // fail to serialise. If nothing is left, the file is not touched.
    bool allWritable = refuseUnwritableChanges(contents.format);
    if (pending_.empty()) return false;
    Value::Dictionary merged = std::move(contents.values);
    for (auto& [key, value] : pending_) {
        if (value)
            merged.insert_or_assign(key, *value);
        else
            merged.erase(key);
    }
    auto bytes = PropertyList::serialize(Value(merged), contents.format, &error);
    if (!bytes) {
        logLine("cannot write " + path_ + ": " + error);
        return false;
    }
    // Every reader refuses a larger file: writing it would leave the domain unreadable for good.
    if (off_t(bytes->size()) > kMaxFileSize) {
        std::string keys;
        for (auto& entry : pending_) keys += (keys.empty() ? "" : ", ") + entry.first;
        logLine("not written: " + path_ + " would grow to " + std::to_string(bytes->size()) +
                " bytes, beyond the " + std::to_string(kMaxFileSize / (1024 * 1024)) +
                " MB a settings file may hold; the change of " + keys + " is refused");
        pending_.clear();
        return false;
    }
    if (!writeAtomically(*bytes, error)) {
        logLine(error);
        return false;
    }
    // Only now, with the new file in place, do the merged contents become the cache. Should
    // identityOf() fail, the cache stands for no version and the file is read again when next
    // looked at.
    cache_ = std::move(merged);
    cacheFormat_ = contents.format;
    takeCacheIdentity(identityOf(path_));
    unusableIdentity_.reset();
    pending_.clear();
    return allWritable;
}

bool PreferencesDomain::refuseUnwritableChanges(PropertyList::Format format) {
    bool allWritable = true;
    for (auto it = pending_.begin(); it != pending_.end();) {
        std::string reason;
        // Each value is serialised alone in a one-entry dictionary to find the one at fault. A
        // removal carries no value to store and passes; testing for it first also avoids
        // dereferencing nullopt.
        if (!it->second || PropertyList::serialize(Value(Value::Dictionary{{it->first, *it->second}}), format, &reason)) {
            ++it;
            continue;
        }
        logLine("cannot store \"" + it->first + "\" in " + path_ + ": " + reason + "; the change is refused");
        it = pending_.erase(it);
        allWritable = false;
    }
    return allWritable;
}

void PreferencesDomain::removeStaleTemporaries() const {
    DIR* folder = opendir(directory_.c_str());
    // Cleaning up is optional: a folder that cannot be listed does not stop the synchronise.
    if (!folder) return;
    const std::string prefix = name_ + ".plist.tmp-";
    while (const dirent* entry = readdir(folder))
        if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix)
            unlinkat(dirfd(folder), entry->d_name, 0);
    closedir(folder);
}
