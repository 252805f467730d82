#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A name without a slash is looked up on PATH, as a shell would.
std::string resolve(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return program;
}

std::shared_ptr<NSFileHandle> openHandle(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return std::make_shared<NSFileHandle>(fd);
}

void configure(NSTask& task, const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::runtime_error("no program");
    task.setLaunchPath(resolve(argv[0]));
    task.setArguments(std::vector<std::string>(argv.begin() + 1, argv.end()));
    task.setStandardInput(openHandle("/dev/null", O_RDONLY));
}

// Reads one descriptor's next chunk into the sink; false at end of file or on an error.
bool readSome(int fd, std::string& sink) {
    char buf[4096];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    sink.append(buf, size_t(n));
    return true;
}

}  // namespace

std::string programPath(const std::string& name) {
    return std::string(QUORVA_BUILD_DIR) + "/bin/" + name;
}

ProgramResult runProgram(const std::vector<std::string>& argv) {
    ProgramResult result;
    auto task = std::make_shared<NSTask>();
    auto out = NSPipe::pipe();
    auto err = NSPipe::pipe();
    configure(*task, argv);
    task->setStandardOutput(out);
    task->setStandardError(err);
    if (!task->launch(&result.err)) return result;
    // Both streams at once, so a child that fills one pipe never waits for us to read the other.
    pollfd fds[2] = {{out->fileHandleForReading()->fileDescriptor(), POLLIN, 0},
                     {err->fileHandleForReading()->fileDescriptor(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (!readSome(fds[i].fd, *sinks[i])) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    task->waitUntilExit();
    result.status = task->terminationStatus();
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Options options) {
    configure(*task_, argv);
    if (options.stdoutFile) {
        task_->setStandardOutput(openHandle(*options.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC));
    } else {
        stdout_ = NSPipe::pipe();
        task_->setStandardOutput(stdout_);
    }
    if (options.discardStderr) task_->setStandardError(openHandle("/dev/null", O_WRONLY));
    std::string error;
    if (!task_->launch(&error)) throw std::runtime_error(error);
}

ChildProcess::~ChildProcess() {
    sendSignal(SIGKILL);
    task_->waitUntilExit();
}

std::optional<std::string> ChildProcess::readLine(double timeoutSeconds) {
    double deadline = monotonicSeconds() + timeoutSeconds;
    for (;;) {
        if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        double left = deadline - monotonicSeconds();
        if (!stdout_ || left <= 0) return std::nullopt;
        pollfd fd{stdout_->fileHandleForReading()->fileDescriptor(), POLLIN, 0};
        if (poll(&fd, 1, int(left * 1000) + 1) <= 0) continue;
        if (!readSome(fd.fd, buffered_)) return std::nullopt;
    }
}

void ChildProcess::sendSignal(int signal) {
    if (task_->isRunning()) kill(task_->processIdentifier(), signal);
}

int ChildProcess::wait() {
    task_->waitUntilExit();
    return task_->terminationStatus();
}
