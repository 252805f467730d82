#pragma once
// Programs started from a test (through NSTask): the built tools, helper processes, a bus daemon.
// Children inherit the test's environment as it is when they start (a ScopedEnv or PrivateBus set
// before is seen), read standard input from /dev/null, and are killed when the object goes away.
#include "platform/foundation/NSTask.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramResult {
    int status = -1;  // exit status, 128 + signal when killed, -1 when it could not start
    std::string out;
    std::string err;
};

// Runs the program to its end and captures both streams; blocks the calling thread.
// argv[0] is a path or a name looked up on PATH.
ProgramResult runProgram(const std::vector<std::string>& argv);

// The path of a program built into the build tree's bin folder: programPath("quorva-defaults").
std::string programPath(const std::string& name);

class ChildProcess {
public:
    struct Options {
        // Standard output goes to this file (created or truncated) instead of a pipe.
        std::optional<std::string> stdoutFile;
        bool discardStderr = false;  // else inherited, so it shows in the test's output
    };

    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv, Options options);
    explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options()) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return task_->processIdentifier(); }
    bool isRunning() const { return task_->isRunning(); }
    // One line of standard output (without its line feed) when stdout is a pipe; nullopt at end of
    // file or when nothing complete arrived within the real-time timeout.
    std::optional<std::string> readLine(double timeoutSeconds = 10);
    void sendSignal(int signal);
    // Blocks until the process ends; its exit status, or 128 + signal.
    int wait();

private:
    std::shared_ptr<NSTask> task_ = std::make_shared<NSTask>();
    std::shared_ptr<NSPipe> stdout_;
    std::string buffered_;
};
