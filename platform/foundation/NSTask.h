#pragma once
// Child processes (posix_spawn; no shell unless the caller runs /bin/sh), pipes and file handles.
// Pipes are close-on-exec and the parent closes the child's ends right after spawning. Children start
// with default signal dispositions and an empty signal mask. One reaper per task; the termination
// handler runs once, on a thread of its own, before waitUntilExit returns.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSFileHandle : public NSObject {
public:
    explicit NSFileHandle(int fd, bool closeOnDealloc = true);
    ~NSFileHandle() override;
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardInput();
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardOutput();
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardError();

    int fileDescriptor() const { return fd_; }
    // Blocks until end of file.
    Value::Data readDataToEndOfFile();
    void writeData(const Value::Data& data);
    void closeFile();
    // Reads to end of file on a background thread; the completion runs on the main run loop.
    void readToEndOfFileInBackgroundAndNotify(std::function<void(const Value::Data&)> completion);

private:
    int fd_;
    bool closeOnDealloc_;
};

class NSPipe : public NSObject {
public:
    static std::shared_ptr<NSPipe> pipe();
    NSPipe();
    std::shared_ptr<NSFileHandle> fileHandleForReading() const { return reading_; }
    std::shared_ptr<NSFileHandle> fileHandleForWriting() const { return writing_; }

private:
    std::shared_ptr<NSFileHandle> reading_, writing_;
};

class NSTask : public NSObject {
public:
    NSTask();
    ~NSTask() override;

    void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
    const std::string& launchPath() const { return launchPath_; }
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    // A pipe or a file handle; none: the parent's own stream.
    void setStandardInput(std::shared_ptr<NSObject> pipeOrHandle) { stdin_ = std::move(pipeOrHandle); }
    void setStandardOutput(std::shared_ptr<NSObject> pipeOrHandle) { stdout_ = std::move(pipeOrHandle); }
    void setStandardError(std::shared_ptr<NSObject> pipeOrHandle) { stderr_ = std::move(pipeOrHandle); }
    void setTerminationHandler(std::function<void(NSTask*)> handler) { terminationHandler_ = std::move(handler); }

    // Starts the process. False (with a reason) when it could not be started; then no termination
    // handler will ever run.
    bool launch(std::string* error = nullptr);
    void waitUntilExit();
    void terminate();  // SIGTERM
    bool isRunning() const;
    int processIdentifier() const;
    // Exit status, or 128 + signal number for a process killed by a signal.
    int terminationStatus() const;

private:
    struct State;
    std::string launchPath_;
    std::vector<std::string> arguments_;
    std::shared_ptr<NSObject> stdin_, stdout_, stderr_;
    std::function<void(NSTask*)> terminationHandler_;
    std::shared_ptr<State> state_;
};
