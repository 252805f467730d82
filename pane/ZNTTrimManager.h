#pragma once
// The process-wide TRIM state, read from the system's hardware report: a probe runs the report
// tool, reads its output in the background and parses it on the global queue (a report of many
// megabytes would hold up the window), then, back on the main thread and in the order the reads
// finished, sets the state and posts "SystemProfileCompleted" (object: the manager) once per read.
// Main thread, except sharedManager, which any thread may call. A manager outlives its probes' reads
// (the shared one is never destroyed).
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

class NSNotification;
class NSTask;

inline constexpr const char* kSystemProfileCompletedNotification = "SystemProfileCompleted";

class ZNTTrimManager : public NSObject {
public:
    static ZNTTrimManager* sharedManager();
    static void registerClass();

    ZNTTrimManager() = default;
    ~ZNTTrimManager() override;

    // 0 no answer yet, 1 the report says TRIM "Yes", -1 it says anything else.
    int64_t trimDetectedOnSystem() const { return trimDetectedOnSystem_; }
    void setTrimDetectedOnSystem(int64_t state) { trimDetectedOnSystem_ = state; }
    const std::shared_ptr<NSTask>& sharedTask() const { return sharedTask_; }
    void setSharedTask(std::shared_ptr<NSTask> task) { sharedTask_ = std::move(task); }

    // Has the read that the file handle `notification` names finished parsed in the background;
    // its state is set and "SystemProfileCompleted" posted once that and every earlier read are done.
    void systemProfileReadCompleted(NSNotification* notification);

    // Sets the state from report bytes as a finished read does (at once, without posting): bytes
    // that are not UTF-8 text or no property list change nothing.
    void applyReport(std::string_view bytes);
    // The state report bytes give: 0 for bytes that are not UTF-8 text, no property list or one
    // without the entry. Any thread.
    static int64_t trimStateInReportBytes(std::string_view bytes);
    // The last "spsata_trim_support" on the report's path: 1 for "Yes", -1 for any other value
    // (also one that is not text), 0 when the report has none.
    static int64_t trimStateInReport(const Value& report);

    // Reads started and not yet finished. (Counted here so that the System tab can wait for a
    // running probe instead of replacing it.)
    int probesRunning() const { return probesRunning_; }
    // Finished reads that left the state at 0: the System tab stops asking after a few.
    int unansweredProbes() const { return unansweredProbes_; }
    // querySystemForTrimStatus's bookkeeping.
    void probeStarted() { ++probesRunning_; }

private:
    // A read's state, once parsed: applied with those of the reads before it.
    void readParsed(uint64_t ticket, int64_t state);

    std::shared_ptr<NSTask> sharedTask_;
    uint64_t nextTicket_ = 0;    // of the next read to finish
    uint64_t nextToApply_ = 0;
    std::map<uint64_t, int64_t> parsed_;  // parsed, waiting for an earlier read
    int64_t trimDetectedOnSystem_ = 0;
    int probesRunning_ = 0;
    int unansweredProbes_ = 0;
};
