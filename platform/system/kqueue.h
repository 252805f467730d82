#pragma once
// Kernel event queues for signals, over signalfd. The queue's descriptor becomes readable when a
// registered signal arrives, so a run-loop file-descriptor source can wrap it; the signal is taken
// as an event, never in signal context, even while its disposition is SIG_IGN.
//
// Only EVFILT_SIGNAL is served. A signal reaches the queue only while every thread of the process
// blocks it: platform threads block SIGTERM from birth, and adding a signal filter blocks the signal
// in the calling thread (the main thread), not before, so a process that adds none keeps the
// signal's default action.
//
// QUORVA_FAULT_KQUEUE=1 in the environment makes kqueue() fail (EMFILE), for tests of the callers'
// failure paths.
#include <cstdint>
#include <ctime>

struct kevent {
    uintptr_t ident;  // the signal number
    int16_t filter;   // EVFILT_SIGNAL
    uint16_t flags;   // EV_ADD, EV_DELETE, EV_RECEIPT in; EV_ERROR out
    uint32_t fflags;
    intptr_t data;    // out: with EV_ERROR an errno value (0: success), else how often the signal came
    void* udata;
};

#define EV_SET(kevp, a, b, c, d, e, f) \
    do {                               \
        struct kevent* ev_ = (kevp);   \
        ev_->ident = (a);              \
        ev_->filter = (b);             \
        ev_->flags = (c);              \
        ev_->fflags = (d);             \
        ev_->data = (e);               \
        ev_->udata = (f);              \
    } while (0)

#define EVFILT_SIGNAL (-6)

#define EV_ADD 0x0001
#define EV_DELETE 0x0002
#define EV_RECEIPT 0x0040
#define EV_ERROR 0x4000

// A new queue's descriptor (close-on-exec), or -1 with errno.
int kqueue();

// Applies the changes in order. A change flagged EV_RECEIPT, and a change that fails while there is
// room in the event list, gives one entry: the change with EV_ERROR and data 0 or the errno value;
// when there are such entries their count is returned at once. Otherwise waits up to `timeout`
// (nullptr: no limit) for signals and returns the number of events stored, 0 on time-out, or -1
// with errno (EBADF: not a queue; EINVAL: a change that failed with no room to report it).
int kevent(int kq, const struct kevent* changelist, int nchanges, struct kevent* eventlist, int nevents,
           const struct timespec* timeout);
