#pragma once
// The machine's record of observable effects: every HID post, launch, forced quit, URL or file
// opened, script run, display change and hot-key registration, as one JSON object each with `t`
// (the platform clock, seconds since 1970), `pid`, `process` and `kind`. Kept in the process and,
// on a shared machine, appended as one line each to <dir>/events.jsonl. Thread-safe.
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

// A number for an event or a status: whole numbers as JSON integers (a rotation of 90, not 90.0).
nlohmann::json jsonNumber(double value);

class MachineEvents {
public:
    // fields: the kind's own fields (see the outside contracts); t, pid, process and kind are added.
    void record(const std::string& kind, nlohmann::json fields);
    std::vector<nlohmann::json> all() const;
    std::vector<nlohmann::json> ofKind(const std::string& kind) const;
    void clear();  // the in-process record only

    // Appends to this file too (empty: none).
    void setFile(std::string path);

private:
    static constexpr size_t kMaxEventsInMemory = 20000;
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> events_;
    std::string file_;
    int fd_ = -1;
};
