#pragma once
// One application domain's settings file as this process sees it: the contents last read from the
// file, the identity of the file they came from, and this process's changes not yet synchronised.
// Not thread-safe: the preferences front serialises all calls.
#include "platform/corefoundation/FileChangeWatch.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

class PreferencesDomain {
public:
    // A plain reverse-domain name: letters, digits, '.', '-', '_', no empty label, no "..", no slash.
    static bool isValidName(std::string_view name);
    // ${XDG_CONFIG_HOME:-$HOME/.config}/quorva/preferences, as the environment says now.
    static std::string directory();

    PreferencesDomain(std::string name, std::string directory);

    const std::string& path() const { return path_; }

    // This process's unsynchronised change for the key wins; else the file as it is now.
    std::optional<Value> copyValue(const std::string& key);
    // nullopt removes the key.
    void setValue(const std::string& key, std::optional<Value> value);
    // Everything the domain holds for this process (file plus pending changes).
    Value::Dictionary copyAll();
    // Under the domain's file lock: re-reads the file, applies only this process's pending changes,
    // replaces the file atomically in the format it was in (XML for a new file), and removes the
    // temporary files that writers killed mid-write left behind. False when something was not
    // written: pending changes are kept when the file could not be read or written, and dropped,
    // each with a line that says why, when they can never be written as they are (a value the
    // file's format cannot hold, a file that would grow beyond the size every reader accepts).
    bool synchronize();

    // The largest settings file read or written.
    static constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

private:
    // What tells one version of the file from another without reading it.
    struct FileIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    enum class FileState { Missing, Loaded, Damaged, Unreadable };
    struct FileContents {
        FileState state = FileState::Missing;
        Value::Dictionary values;
        PropertyList::Format format = PropertyList::Format::XML;
        FileIdentity identity;
        std::string reason;
    };

    static std::optional<FileIdentity> identityOf(const std::string& path);
    static FileIdentity identityFrom(const struct stat& st);
    FileContents readFile() const;
    void refreshIfChanged();
    // Watches the folder for changes of the file, before the file is looked at, so that a change
    // made while it is read is seen at the next read. A file that is a link elsewhere is not
    // watched: its changes happen where the folder's watch cannot see them.
    void watchFolder();
    // Moves the damaged file aside unless another process replaced it meanwhile; false when it is
    // still in place. The caller holds the file lock.
    bool moveAsideIfUnchanged(const FileContents& damaged);
    bool ensureDirectory(std::string& error) const;
    bool writeAtomically(const std::string& bytes, std::string& error) const;
    // Drops the pending changes that the format cannot hold, each with a line; false when there was one.
    bool refuseUnwritableChanges(PropertyList::Format format);
    // The caller holds the file lock, so no writer of this domain is between creating its
    // temporary file and renaming it: every one found is a leftover.
    void removeStaleTemporaries() const;

    std::string name_;
    std::string directory_;
    std::string path_;
    Value::Dictionary cache_;
    PropertyList::Format cacheFormat_ = PropertyList::Format::XML;
    // The version of the file the cache holds; none when the cache stands for no version (before
    // the first read, or after a file that could not be read).
    std::optional<FileIdentity> cacheIdentity_;
    // Wall-clock time (ns) at which cacheIdentity_ was taken. File times tick coarsely and inodes are
    // reused, so a file replaced within one tick of that moment can look unchanged: such a "racy"
    // cache is checked against the file's bytes instead of its identity.
    int64_t cacheTakenAtNs_ = 0;
    bool cacheIsRacy() const;
    void takeCacheIdentity(std::optional<FileIdentity> identity);
    // A version that could not be read or moved aside: not tried again on every read.
    std::optional<FileIdentity> unusableIdentity_;
    // While it is set, a read with no change of the file since the last one takes the cache as it
    // is, without looking at the file.
    FileChangeWatch::Handle watch_ = FileChangeWatch::kNone;
    std::map<std::string, std::optional<Value>> pending_;
};
