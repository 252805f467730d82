#include "platform/virtual/MachineEvents.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

nlohmann::json jsonNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9e15) return int64_t(value);
    return value;
}

void MachineEvents::record(const std::string& kind, nlohmann::json fields) {
    if (!fields.is_object()) fields = nlohmann::json::object();
    auto* info = NSProcessInfo::processInfo();
    nlohmann::json event = {{"t", Clock::shared().now() + Clock::kReferenceDateUnixSeconds},
                            {"pid", info->processIdentifier()},
                            {"process", info->processName()},
                            {"kind", kind}};
    event.update(fields);
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        // Text from outside (a script's source, a path) may hold invalid UTF-8: replace, never throw.
        std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // One write per line on an O_APPEND descriptor: lines of several processes never interleave.
        [[maybe_unused]] auto n = write(fd_, line.data(), line.size());
    }
    // A long-running process keeps only the recent past in memory; the file has the whole story.
    if (events_.size() >= kMaxEventsInMemory) events_.erase(events_.begin(), events_.begin() + kMaxEventsInMemory / 2);
    events_.push_back(std::move(event));
}

std::vector<nlohmann::json> MachineEvents::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<nlohmann::json> MachineEvents::ofKind(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> out;
    for (const auto& e : events_)
        if (e.value("kind", "") == kind) out.push_back(e);
    return out;
}

void MachineEvents::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void MachineEvents::setFile(std::string path) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    file_ = std::move(path);
    if (!file_.empty()) fd_ = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}
