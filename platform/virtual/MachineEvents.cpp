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

MachineEvents::Entry MachineEvents::stamped(const std::string& kind) const {
    auto* info = NSProcessInfo::processInfo();
    Entry entry;
    entry.t = Clock::shared().now() + Clock::kReferenceDateUnixSeconds;
    entry.pid = info->processIdentifier();
    entry.process = info->processName();
    entry.kind = kind;
    return entry;
}

nlohmann::json MachineEvents::toJson(const Entry& entry) {
    nlohmann::json event = {{"t", entry.t}, {"pid", entry.pid}, {"process", entry.process}, {"kind", entry.kind}};
    if (entry.hid) {
        const PostedHIDEvent& post = *entry.hid;
        event.update(nlohmann::json{{"type", post.type},
                                    {"x", post.location.x},
                                    {"y", post.location.y},
                                    {"keyCode", post.keyCode()},
                                    {"repeat", post.repeat()},
                                    {"subType", post.subType()},
                                    {"data1", post.data1()},
                                    {"data2", post.data2()},
                                    {"flags", post.flags},
                                    {"options", post.options},
                                    {"status", post.status}});
    } else {
        event.update(entry.fields);
    }
    return event;
}

void MachineEvents::record(const std::string& kind, nlohmann::json fields) {
    Entry entry = stamped(kind);
    entry.fields = fields.is_object() ? std::move(fields) : nlohmann::json::object();
    append(std::move(entry));
}

void MachineEvents::recordHID(const PostedHIDEvent& post) {
    Entry entry = stamped("hid");
    entry.hid = post;
    append(std::move(entry));
}

void MachineEvents::append(Entry entry) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        // Text from outside (a script's source, a path) may hold invalid UTF-8: replace, never throw.
        std::string line = toJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // One write per line on an O_APPEND descriptor: lines of several processes never interleave.
        [[maybe_unused]] auto n = write(fd_, line.data(), line.size());
    }
    // A long-running process keeps only the recent past in memory; the file has the whole story.
    if (events_.size() >= kMaxEventsInMemory) events_.erase(events_.begin(), events_.begin() + kMaxEventsInMemory / 2);
    events_.push_back(std::move(entry));
}

std::vector<nlohmann::json> MachineEvents::all() const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> out;
    out.reserve(events_.size());
    for (const auto& e : events_) out.push_back(toJson(e));
    return out;
}

std::vector<nlohmann::json> MachineEvents::ofKind(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> out;
    for (const auto& e : events_) {
        // A kind's own fields may name another kind; the JSON's "kind" is what readers match.
        if (e.hid || !e.fields.contains("kind") ? e.kind == kind : e.fields.value("kind", "") == kind)
            out.push_back(toJson(e));
    }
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
