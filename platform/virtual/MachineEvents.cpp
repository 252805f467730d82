#include "platform/virtual/MachineEvents.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

nlohmann::json jsonNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9e15) return int64_t(value);
    return value;
}

namespace {

// The process id, asked of the kernel once and again in a forked child: every event carries it,
// and a system call per event was a good part of recording one.
std::atomic<int> cachedProcessIdentifier{0};

int processIdentifier() {
    int pid = cachedProcessIdentifier.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    static std::once_flag forkHandler;
    std::call_once(forkHandler, [] { pthread_atfork(nullptr, nullptr, [] { cachedProcessIdentifier.store(0); }); });
    pid = NSProcessInfo::processInfo()->processIdentifier();
    cachedProcessIdentifier.store(pid, std::memory_order_relaxed);
    return pid;
}

// Writes a line's members into a buffer of the caller's: names as they are, numbers by to_chars.
// A "hid" line is numbers but for the process's name, so it needs no allocation and no stream.
class MemberWriter {
public:
    explicit MemberWriter(char* buffer) : at_(buffer) {}
    char* end() const { return at_; }
    void text(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // `"name":value`, after the text (an opening brace or a comma) that goes before it.
    template <class Number>
    void member(std::string_view before, Number value) {
        text(before);
        at_ = std::to_chars(at_, at_ + kNumberRoom, value).ptr;
    }

    static constexpr size_t kNumberRoom = 32;  // the longest double to_chars writes is 24

private:
    char* at_;
};

// Every record of the process, so that a process that exits in the middle of a pass (quitting from
// a menu) still writes what that pass gathered.
std::mutex& recordsMutex() {
    static auto* mutex = new std::mutex;  // lives for the process
    return *mutex;
}
std::set<MachineEvents*>& records() {
    static auto* set = new std::set<MachineEvents*>;  // lives for the process
    return *set;
}

// The name as a JSON string. Every event of a process carries the same name; it is quoted again
// only when it differs from the last one.
const std::string& quotedProcessName(const std::string& name) {
    thread_local std::string last, quoted;
    if (quoted.empty() || name != last) {
        last = name;
        quoted = nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return quoted;
}

void flushAll() {
    std::lock_guard lock(recordsMutex());
    for (MachineEvents* events : records()) events->flush();
}

}  // namespace

MachineEvents::MachineEvents() {
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        // What a pass gathered is written before the main loop waits, and when the process exits.
        auto beforeWaiting = [] { RunLoop::main().addBeforeWaiting([] { return flushAll(), false; }); };
        if (RunLoop::isMainThread()) beforeWaiting();
        else RunLoop::main().perform(beforeWaiting);
        std::atexit(flushAll);
    });
    std::lock_guard lock(recordsMutex());
    records().insert(this);
}

MachineEvents::~MachineEvents() {
    {
        std::lock_guard lock(recordsMutex());
        records().erase(this);
    }
    std::lock_guard lock(mutex_);
    writeGathered();
    if (fd_ >= 0) close(fd_);
}

void MachineEvents::flush() {
    std::lock_guard lock(mutex_);
    writeGathered();
}

MachineEvents::Entry MachineEvents::stamped(const std::string& kind) const {
    return stamped(kind, Clock::shared().now());
}

MachineEvents::Entry MachineEvents::stamped(const std::string& kind, double platformTime) const {
    Entry entry;
    entry.t = platformTime + Clock::kReferenceDateUnixSeconds;
    entry.pid = processIdentifier();
    entry.process = NSProcessInfo::processInfo()->processName();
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

// The line of a "hid" event, written without building its JSON: a tap posts several, each on the
// main thread. Members in the order the JSON form writes them (by name).
void MachineEvents::appendHidLine(std::string& out, const Entry& entry) {
    const PostedHIDEvent& post = *entry.hid;
    // Each part: its names (under 100 bytes) and at most eight numbers.
    constexpr size_t kPartRoom = 100 + 8 * MemberWriter::kNumberRoom;
    char buffer[kPartRoom];
    MemberWriter before(buffer);
    before.member("{\"data1\":", post.data1());
    before.member(",\"data2\":", post.data2());
    before.member(",\"flags\":", post.flags);
    before.member(",\"keyCode\":", post.keyCode());
    before.text(",\"kind\":\"hid\"");
    before.member(",\"options\":", post.options);
    before.member(",\"pid\":", entry.pid);
    before.text(",\"process\":");
    out.append(buffer, before.end());
    out += quotedProcessName(entry.process);
    MemberWriter after(buffer);
    after.member(",\"repeat\":", post.repeat());
    after.member(",\"status\":", post.status);
    after.member(",\"subType\":", post.subType());
    if (std::isfinite(entry.t)) {
        after.text(",\"t\":");
        char* digits = after.end();
        after.member("", entry.t);
        if (std::none_of(digits, after.end(), [](char c) { return c == '.' || c == 'e'; }))
            after.text(".0");  // a real, as JSON writes it
    } else {
        after.text(",\"t\":null");  // as the JSON form writes a number it cannot
    }
    after.member(",\"type\":", post.type);
    after.member(",\"x\":", post.location.x);
    after.member(",\"y\":", post.location.y);
    after.text("}\n");
    out.append(buffer, after.end());
}

void MachineEvents::record(const std::string& kind, nlohmann::json fields) {
    Entry entry = stamped(kind);
    entry.fields = fields.is_object() ? std::move(fields) : nlohmann::json::object();
    append(std::move(entry));
}

void MachineEvents::recordHID(const PostedHIDEvent& post) {
    static const std::string kind = "hid";
    Entry entry = stamped(kind, post.time);  // when it was posted: the clock was read for the post
    entry.hid = post;
    append(std::move(entry));
}

void MachineEvents::append(Entry entry) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        // Text from outside (a script's source, a path) may hold invalid UTF-8: replace, never throw.
        if (entry.hid) appendHidLine(gathered_, entry);
        else gathered_ += toJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!RunLoop::isServingPass()) writeGathered();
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

void MachineEvents::writeGathered() {
    // Whole lines in one write on an O_APPEND descriptor: lines of several processes never interleave.
    if (fd_ >= 0 && !gathered_.empty()) [[maybe_unused]] auto n = write(fd_, gathered_.data(), gathered_.size());
    gathered_.clear();
}

void MachineEvents::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void MachineEvents::setFile(std::string path) {
    std::lock_guard lock(mutex_);
    writeGathered();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    file_ = std::move(path);
    if (!file_.empty()) fd_ = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}
