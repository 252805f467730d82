#pragma once
// Follows a JSON-lines file that other processes append to (a machine's events.jsonl): from the
// file's end as it is at the start, each whole line appended later reaches the callback as a JSON
// object, on the main run loop. Lines that are no JSON object are skipped; a line still being
// written waits until it is whole.
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class EventFollower {
public:
    using Callback = std::function<void(const nlohmann::json& event)>;

    EventFollower() = default;
    ~EventFollower();
    EventFollower(const EventFollower&) = delete;
    EventFollower& operator=(const EventFollower&) = delete;

    // Creates the file when it is missing. False, with the reason, when it cannot be read or watched.
    bool start(const std::string& path, Callback callback, std::string* error);

private:
    void readAppended();

    // A line longer than this is no event of the machine's: it is dropped rather than kept growing.
    static constexpr size_t kMaximumLineLength = 1 << 20;

    Callback callback_;
    int file_ = -1;
    int watch_ = -1;  // inotify
    std::optional<RunLoop::WatchId> watchId_;
    std::string partialLine_;
};
