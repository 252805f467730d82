#include "platform/system/kqueue.h"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// A queue is an epoll descriptor holding one signal descriptor per registered signal; the epoll
// descriptor is readable while any of them is.
struct Queue {
    std::map<int, int> signalFds;  // signal number -> signalfd
};

struct Queues {
    std::mutex mutex;
    std::map<int, Queue> byFd;
};

Queues& queues() {
    static Queues* all = new Queues;  // lives for the process
    return *all;
}

void forget(Queue& queue) {
    for (auto& [signo, fd] : queue.signalFds) close(fd);
    queue.signalFds.clear();
}

// Errno value of the change, 0 on success. Called with the registry locked.
int apply(int kq, Queue& queue, const struct kevent& change) {
    if (change.filter != EVFILT_SIGNAL) return EINVAL;
    if (change.ident < 1 || change.ident >= uintptr_t(NSIG)) return EINVAL;
    int signo = int(change.ident);
    if (change.flags & EV_DELETE) {
        auto it = queue.signalFds.find(signo);
        if (it == queue.signalFds.end()) return ENOENT;
        epoll_ctl(kq, EPOLL_CTL_DEL, it->second, nullptr);
        close(it->second);
        queue.signalFds.erase(it);
        return 0;
    }
    if (!(change.flags & EV_ADD)) return 0;
    if (queue.signalFds.count(signo)) return 0;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return errno;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = uint32_t(signo);
    if (epoll_ctl(kq, EPOLL_CTL_ADD, fd, &event) != 0) {
        int error = errno;
        close(fd);
        return error;
    }
    queue.signalFds[signo] = fd;
    // From now on the signal is pending for the descriptor instead of being acted on (or, with
    // SIG_IGN, discarded) by this thread; platform threads block SIGTERM from their start.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return 0;
}

int waitMilliseconds(const struct timespec* timeout) {
    if (!timeout) return -1;
    double ms = double(timeout->tv_sec) * 1e3 + double(timeout->tv_nsec) / 1e6;
    if (!std::isfinite(ms) || ms <= 0) return 0;
    if (ms > 24.0 * 3600 * 1000) return 24 * 3600 * 1000;
    return int(std::ceil(ms));
}

}  // namespace

int kqueue() {
    const char* fault = std::getenv("QUORVA_FAULT_KQUEUE");
    if (fault && std::strcmp(fault, "1") == 0) {
        errno = EMFILE;
        return -1;
    }
    int fd = epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) return -1;
    std::lock_guard lock(queues().mutex);
    auto& queue = queues().byFd[fd];
    forget(queue);  // a queue whose descriptor was closed and whose number is now reused
    return fd;
}

int kevent(int kq, const struct kevent* changelist, int nchanges, struct kevent* eventlist, int nevents,
           const struct timespec* timeout) {
    if (nchanges < 0 || nevents < 0 || (nchanges > 0 && !changelist) || (nevents > 0 && !eventlist)) {
        errno = EINVAL;
        return -1;
    }
    int stored = 0;
    std::map<int, int> fds;
    {
        std::lock_guard lock(queues().mutex);
        auto it = queues().byFd.find(kq);
        if (it == queues().byFd.end()) {
            errno = EBADF;
            return -1;
        }
        for (int i = 0; i < nchanges; ++i) {
            struct kevent change = changelist[i];  // the event list may be the same array
            int error = apply(kq, it->second, change);
            if ((change.flags & EV_RECEIPT) || error != 0) {
                if (stored >= nevents) {
                    if (error == 0) continue;
                    errno = error;
                    return -1;
                }
                change.flags |= EV_ERROR;
                change.data = error;
                eventlist[stored++] = change;
            }
        }
        fds = it->second.signalFds;
    }
    if (stored > 0 || nevents == 0) return stored;

    pollfd queueFd{kq, POLLIN, 0};
    int ready;
    while ((ready = poll(&queueFd, 1, waitMilliseconds(timeout))) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return ready;
    for (auto& [signo, fd] : fds) {
        if (stored >= nevents) break;
        intptr_t count = 0;
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == ssize_t(sizeof info)) ++count;
        if (count == 0) continue;
        struct kevent& event = eventlist[stored++];
        EV_SET(&event, uintptr_t(signo), EVFILT_SIGNAL, 0, 0, count, nullptr);
    }
    return stored;
}
