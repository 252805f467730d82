#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

int decodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Spawns argv with stdin from /dev/null and the given descriptors as stdout/stderr (-1: inherit,
// -2: /dev/null). Returns the pid or -1 with errno's message in `error`.
pid_t spawn(const std::vector<std::string>& argv, int out, int err, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    auto route = [&](int fd, int target) {
        if (fd == -2)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        else if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, target);
    };
    route(out, 1);
    route(err, 2);
    // Children start with default signal handling whatever the test process blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int r = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        error = argv[0] + ": " + std::strerror(r);
        return -1;
    }
    return pid;
}

}  // namespace

std::string programPath(const std::string& name) {
    return std::string(QUORVA_BUILD_DIR) + "/bin/" + name;
}

ProgramResult runProgram(const std::vector<std::string>& argv) {
    ProgramResult result;
    int out[2], err[2];
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    std::string error;
    pid_t pid = spawn(argv, out[1], err[1], error);
    close(out[1]);
    close(err[1]);
    if (pid < 0) result.err = error;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (pid >= 0 && open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    int raw = 0;
    if (pid >= 0 && waitpid(pid, &raw, 0) == pid) result.status = decodeStatus(raw);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Options options) {
    int out = -1;
    int pipeEnds[2] = {-1, -1};
    if (options.stdoutFile) {
        out = open(options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) throw std::runtime_error("cannot create " + *options.stdoutFile);
    } else {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        out = pipeEnds[1];
        stdoutPipe_ = pipeEnds[0];
    }
    std::string error;
    pid_ = argv.empty() ? -1 : spawn(argv, out, options.discardStderr ? -2 : -1, error);
    close(out);
    if (pid_ < 0) {
        if (stdoutPipe_ >= 0) close(stdoutPipe_);
        throw std::runtime_error("cannot start " + error);
    }
}

ChildProcess::~ChildProcess() {
    if (isRunning()) {
        kill(pid_, SIGKILL);
        wait();
    }
    if (stdoutPipe_ >= 0) close(stdoutPipe_);
}

bool ChildProcess::isRunning() {
    if (status_) return false;
    int raw = 0;
    pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == 0) return true;
    status_ = r == pid_ ? decodeStatus(raw) : -1;
    return false;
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
        if (stdoutPipe_ < 0 || left <= 0) return std::nullopt;
        pollfd fd{stdoutPipe_, POLLIN, 0};
        if (poll(&fd, 1, int(left * 1000) + 1) <= 0) continue;
        char buf[4096];
        ssize_t n = read(stdoutPipe_, buf, sizeof buf);
        if (n == 0) return std::nullopt;
        if (n > 0) buffered_.append(buf, size_t(n));
    }
}

void ChildProcess::sendSignal(int signal) {
    if (isRunning()) kill(pid_, signal);
}

int ChildProcess::wait() {
    if (status_) return *status_;
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, 0);
    } while (r < 0 && errno == EINTR);
    status_ = r == pid_ ? decodeStatus(raw) : -1;
    return *status_;
}
