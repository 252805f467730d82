#pragma once
// The machine's record of observable effects: every HID post, launch, forced quit, URL or file
// opened, script run, display change and hot-key registration, as one JSON object each with `t`
// (the platform clock, seconds since 1970), `pid`, `process` and `kind`. Kept in the process and,
// on a shared machine, appended as one line each to <dir>/events.jsonl. Thread-safe.
//
// Lines recorded while the main run loop serves a pass are written together before the loop next
// waits (a key tap is four posts, and a write each cost more than recording them); any other
// line is written at once, after the gathered ones, so the file keeps the order of recording. A
// process that exits writes what it gathered; one that crashes loses the lines of its last pass.
#include "platform/iokit/IOKitBackend.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A number for an event or a status: whole numbers as JSON integers (a rotation of 90, not 90.0).
nlohmann::json jsonNumber(double value);

class MachineEvents {
public:
    MachineEvents();
    ~MachineEvents();
    MachineEvents(const MachineEvents&) = delete;
    MachineEvents& operator=(const MachineEvents&) = delete;

    // fields: the kind's own fields (see the outside contracts); t, pid, process and kind are added.
    void record(const std::string& kind, nlohmann::json fields);
    // A "hid" event for one post. Kept as the post itself and made JSON only when read or written
    // to the file: a key tap posts several events and most readers never look at them.
    void recordHID(const PostedHIDEvent& post);
    std::vector<nlohmann::json> all() const;
    std::vector<nlohmann::json> ofKind(const std::string& kind) const;
    void clear();  // the in-process record only

    // Appends to this file too (empty: none).
    void setFile(std::string path);
    // Writes the lines gathered during the current pass now.
    void flush();

private:
    struct Entry {
        double t = 0;
        int pid = 0;
        std::string process;
        std::string kind;
        nlohmann::json fields;              // the kind's own fields, unless hid is set
        std::optional<PostedHIDEvent> hid;  // a "hid" event's post
    };
    Entry stamped(const std::string& kind) const;
    Entry stamped(const std::string& kind, double platformTime) const;  // seconds since 2001
    static nlohmann::json toJson(const Entry& entry);
    static void appendHidLine(std::string& out, const Entry& entry);
    void append(Entry entry);
    void writeGathered();  // with mutex_ held

    static constexpr size_t kMaxEventsInMemory = 20000;
    mutable std::mutex mutex_;
    std::vector<Entry> events_;
    std::string file_;
    int fd_ = -1;
    std::string gathered_;  // lines not yet written
};
