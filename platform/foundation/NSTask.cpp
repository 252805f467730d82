#include "platform/foundation/NSTask.h"

#include "platform/foundation/Dispatch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

struct NSTask::State {
    std::mutex mutex;
    std::condition_variable ended;
    pid_t pid = 0;
    bool leadsGroup = false;
    bool launched = false;
    bool exited = false;         // the process has ended (it may still be a zombie until reaped)
    bool handlerDone = false;    // the handler has returned (or there was none)
    bool handlerRunning = false;
    std::thread::id reaperThread;
    int status = 0;
    NSTask* task = nullptr;  // cleared by the destructor so the handler never sees a dead task
    std::function<void(NSTask*)> handler;
};

namespace {

// The descriptor the child gets for one of its standard streams, or -1 for the parent's own.
// For a pipe that is the child's end: reading for input, writing for output.
int childEnd(const std::shared_ptr<NSObject>& pipeOrHandle, bool forInput) {
    if (auto pipe = std::dynamic_pointer_cast<NSPipe>(pipeOrHandle))
        return (forInput ? pipe->fileHandleForReading() : pipe->fileHandleForWriting())->fileDescriptor();
    if (auto handle = std::dynamic_pointer_cast<NSFileHandle>(pipeOrHandle)) return handle->fileDescriptor();
    return -1;
}

// After spawning, the parent lets go of the ends that belong to the child; otherwise a reader of
// the output would wait for an end of file that only the parent's own copy holds back.
void closeChildEnd(const std::shared_ptr<NSObject>& pipeOrHandle, bool forInput) {
    if (auto pipe = std::dynamic_pointer_cast<NSPipe>(pipeOrHandle))
        (forInput ? pipe->fileHandleForReading() : pipe->fileHandleForWriting())->closeFile();
}

}  // namespace

NSTask::NSTask() : state_(std::make_shared<State>()) {}

NSTask::~NSTask() {
    std::unique_lock lock(state_->mutex);
    state_->task = nullptr;
    // A handler running on another thread may still use this task; let it finish first.
    if (state_->reaperThread != std::this_thread::get_id())
        state_->ended.wait(lock, [this] { return !state_->handlerRunning; });
}

bool NSTask::launch(std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    {
        std::lock_guard lock(state_->mutex);
        if (state_->launched) return fail("task already launched");
    }

    std::vector<std::string> argvStrings;
    argvStrings.push_back(launchPath_);
    argvStrings.insert(argvStrings.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[3] = {childEnd(stdin_, true), childEnd(stdout_, false), childEnd(stderr_, false)};
    for (int target = 0; target < 3; ++target)
        if (streams[target] >= 0) posix_spawn_file_actions_adddup2(&actions, streams[target], target);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (leadsProcessGroup_) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    int result = launchPath_.empty() ? ENOENT
                                     : posix_spawn(&pid, launchPath_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    closeChildEnd(stdin_, true);
    closeChildEnd(stdout_, false);
    closeChildEnd(stderr_, false);

    if (result != 0) return fail("cannot launch '" + launchPath_ + "': " + std::strerror(result));

    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        state->pid = pid;
        state->leadsGroup = leadsProcessGroup_;
        state->launched = true;
        state->task = this;
        state->handler = std::move(terminationHandler_);
        terminationHandler_ = nullptr;
    }
    // A task owned by a shared_ptr stays alive until its handler has run.
    auto keepAlive = sharedFrom(this);
    platform::startThread([state, pid, keepAlive]() mutable {
        // Wait without reaping first, so that terminate() never signals a reused process id.
        siginfo_t info{};
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        int status = 0;
        std::function<void(NSTask*)> handler;
        NSTask* task;
        {
            std::lock_guard lock(state->mutex);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            state->status = status;
            state->exited = true;
            state->reaperThread = std::this_thread::get_id();
            handler = std::move(state->handler);
            state->handler = nullptr;
            task = state->task;
            state->handlerRunning = handler && task;
        }
        if (handler && task) handler(task);
        handler = nullptr;  // lets go of what the handler holds, before the task may go away
        {
            std::lock_guard lock(state->mutex);
            state->handlerRunning = false;
            state->handlerDone = true;
        }
        state->ended.notify_all();
        keepAlive.reset();
    });
    return true;
}

void NSTask::waitUntilExit() {
    std::unique_lock lock(state_->mutex);
    if (!state_->launched) return;
    if (state_->reaperThread == std::this_thread::get_id()) return;  // called from the handler
    state_->ended.wait(lock, [this] { return state_->handlerDone; });
}

bool NSTask::waitUntilExit(double timeoutSeconds) {
    std::unique_lock lock(state_->mutex);
    if (!state_->launched || state_->reaperThread == std::this_thread::get_id()) return true;
    auto limit = std::chrono::duration<double>(std::max(0.0, std::min(timeoutSeconds, 1e9)));
    return state_->ended.wait_for(lock, limit, [this] { return state_->handlerDone; });
}

void NSTask::signalProcess(int number) {
    std::lock_guard lock(state_->mutex);
    // While the leader is unreaped its pid, and so its group's, names no other process.
    if (state_->launched && !state_->exited) kill(state_->leadsGroup ? -state_->pid : state_->pid, number);
}

void NSTask::terminate() { signalProcess(SIGTERM); }

void NSTask::forceTerminate() { signalProcess(SIGKILL); }

bool NSTask::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->launched && !state_->exited;
}

int NSTask::processIdentifier() const {
    std::lock_guard lock(state_->mutex);
    return state_->pid;
}

int NSTask::terminationStatus() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->exited) return 0;
    if (WIFEXITED(state_->status)) return WEXITSTATUS(state_->status);
    if (WIFSIGNALED(state_->status)) return 128 + WTERMSIG(state_->status);
    return 0;
}

int NSTask::terminationSignal() const {
    std::lock_guard lock(state_->mutex);
    return state_->exited && WIFSIGNALED(state_->status) ? WTERMSIG(state_->status) : 0;
}
