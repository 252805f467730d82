#include "platform/foundation/NSFileHandle.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

Value::Data readAll(int fd) {
    Value::Data data;
    if (fd < 0) return data;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.insert(data.end(), buffer, buffer + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return data;  // end of file, or an error that ends the read
        }
    }
}

}  // namespace

NSFileHandle::NSFileHandle(int fd, bool closeOnDealloc) : fd_(fd), closeOnDealloc_(closeOnDealloc) {}

NSFileHandle::~NSFileHandle() {
    if (closeOnDealloc_) closeFile();
}

std::shared_ptr<NSFileHandle> NSFileHandle::fileHandleWithStandardInput() {
    return std::make_shared<NSFileHandle>(STDIN_FILENO, false);
}

std::shared_ptr<NSFileHandle> NSFileHandle::fileHandleWithStandardOutput() {
    return std::make_shared<NSFileHandle>(STDOUT_FILENO, false);
}

std::shared_ptr<NSFileHandle> NSFileHandle::fileHandleWithStandardError() {
    return std::make_shared<NSFileHandle>(STDERR_FILENO, false);
}

Value::Data NSFileHandle::readDataToEndOfFile() { return readAll(fd_.load()); }

NSFileHandle::ReadEnd NSFileHandle::readDataToEndOfFile(Value::Data& into, size_t limit, double timeoutSeconds) {
    const int fd = fd_.load();
    if (fd < 0) return ReadEnd::EndOfFile;
    const double deadline = Clock::monotonicSeconds() + timeoutSeconds;
    uint8_t buffer[4096];
    for (;;) {
        double left = deadline - Clock::monotonicSeconds();
        pollfd ready{fd, POLLIN, 0};
        int n = left > 0 ? poll(&ready, 1, int(std::ceil(left * 1000))) : poll(&ready, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? ReadEnd::TimedOut : ReadEnd::EndOfFile;
        ssize_t got = read(fd, buffer, std::min(sizeof buffer, limit + 1 - std::min(limit, into.size())));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return ReadEnd::EndOfFile;  // end of file, or an error that ends the read
        into.insert(into.end(), buffer, buffer + got);
        if (into.size() > limit) return ReadEnd::LimitPassed;
    }
}

void NSFileHandle::writeData(const Value::Data& data) {
    int fd = fd_.load();
    if (fd < 0) return;
    // Block SIGPIPE in this thread for the write; a broken pipe then shows as EPIPE, and the
    // signal left pending is taken back before the mask is restored.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool brokenPipe = false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            brokenPipe = n < 0 && errno == EPIPE;
            break;
        }
    }
    if (brokenPipe && !sigismember(&previous, SIGPIPE)) {
        timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void NSFileHandle::closeFile() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) close(fd);
}

void NSFileHandle::readToEndOfFileInBackgroundAndNotify(std::function<void(const Value::Data&)> completion) {
    // The reader works on its own copy of the descriptor, so closing this handle meanwhile
    // neither races with the read nor lets the descriptor number be reused under it.
    int fd = fd_.load();
    int copy = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    auto self = sharedFrom(this);
    platform::startThread([self, copy, completion = std::move(completion)]() mutable {
        // Made here, with the data moved into it, and shared: the main thread copies nothing, and
        // an observer may keep the notification to read the data on another thread.
        auto notification = std::make_shared<NSNotification>(
            NSFileHandleReadToEndOfFileCompletionNotification, self.get(),
            Value::Dictionary{{NSFileHandleNotificationDataItem, Value(readAll(copy))}});
        if (copy >= 0) close(copy);
        RunLoop::main().perform([self, notification, completion = std::move(completion)] {
            NSNotificationCenter::defaultCenter()->postNotification(*notification);
            if (completion) completion(*notification->userInfo()->at(NSFileHandleNotificationDataItem).asData());
        });
    });
}
