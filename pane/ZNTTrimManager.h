#pragma once
// The process-wide TRIM state, read from the system's hardware report: a probe runs the report
// tool, reads its output in the background and parses it on the main thread, then posts
// "SystemProfileCompleted" (object: the manager) once per finished read. Main thread, except
// sharedManager, which any thread may call.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <cstdint>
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

    // Parses the read that the file handle `notification` names finished, then posts
    // "SystemProfileCompleted".
    void systemProfileReadCompleted(NSNotification* notification);

    // Sets the state from report bytes as systemProfileReadCompleted does (without posting): bytes
    // that are not UTF-8 text or no property list change nothing.
    void applyReport(std::string_view bytes);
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
    std::shared_ptr<NSTask> sharedTask_;
    int64_t trimDetectedOnSystem_ = 0;
    int probesRunning_ = 0;
    int unansweredProbes_ = 0;
};
