#pragma once
// Child processes (posix_spawn; no shell unless the caller runs /bin/sh).
// Pipes are close-on-exec and the parent closes the child's ends right after spawning. Children start
// with default signal dispositions and an empty signal mask, so a child of a process that ignores
// SIGTERM still dies of it. One reaper thread per task; the termination handler runs once, on that
// thread, before waitUntilExit returns.
#include "platform/foundation/NSFileHandle.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSPipe.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSTask : public NSObject {
public:
    NSTask();
    // A task that is still running keeps running; its handler is no longer called once the task is
    // gone (a task owned by a shared_ptr stays alive until its handler has run).
    ~NSTask() override;

    void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
    const std::string& launchPath() const { return launchPath_; }
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    // An NSPipe or an NSFileHandle; none: the parent's own stream.
    void setStandardInput(std::shared_ptr<NSObject> pipeOrHandle) { stdin_ = std::move(pipeOrHandle); }
    void setStandardOutput(std::shared_ptr<NSObject> pipeOrHandle) { stdout_ = std::move(pipeOrHandle); }
    void setStandardError(std::shared_ptr<NSObject> pipeOrHandle) { stderr_ = std::move(pipeOrHandle); }
    // Called once the process has ended, on the task's reaper thread; released after the call.
    void setTerminationHandler(std::function<void(NSTask*)> handler) { terminationHandler_ = std::move(handler); }
    // The process leads a process group of its own, so that terminate and forceTerminate reach
    // the processes it starts as well (a shell's commands). Set before launch.
    void setLeadsProcessGroup(bool leads) { leadsProcessGroup_ = leads; }

    // Starts the process. False (with a reason) when it could not be started, e.g. a launch path
    // that is missing or not executable, or a second launch; then no termination handler runs.
    // Either way the parent's copies of the child's pipe ends are closed, so a reader of the
    // output pipe sees end of file.
    bool launch(std::string* error = nullptr);
    // Returns once the process has ended and its termination handler has returned (at once when
    // the task never started, or when called from the handler itself).
    void waitUntilExit();
    // The same within `timeoutSeconds` of real time; false when the process is still running then.
    bool waitUntilExit(double timeoutSeconds);
    // SIGTERM, and SIGKILL, while the process has not been reaped; to its group when it leads one.
    void terminate();
    void forceTerminate();
    bool isRunning() const;
    int processIdentifier() const;  // 0 before launch
    // Exit status, or 128 + signal number for a process killed by a signal; 0 while running.
    int terminationStatus() const;
    // The signal that ended the process, 0 when it exited by itself.
    int terminationSignal() const;

private:
    struct State;
    std::string launchPath_;
    std::vector<std::string> arguments_;
    std::shared_ptr<NSObject> stdin_, stdout_, stderr_;
    std::function<void(NSTask*)> terminationHandler_;
    bool leadsProcessGroup_ = false;
    std::shared_ptr<State> state_;
    void signalProcess(int number);
};
