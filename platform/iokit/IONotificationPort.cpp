#include "platform/iokit/IONotificationPort.h"

#include "platform/corefoundation/CFRunLoopSource.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <mutex>
#include <set>
#include <vector>

struct IONotificationPort {
    struct Notification {
        bool arrivals = true;  // false: services that go away
        Value::Dictionary matching;
        IOServiceMatchingCallback callback = nullptr;
        void* refCon = nullptr;
        io_iterator_t iterator = 0;
        bool pending = false;  // armed and matched while the source was in no run loop
        // Services already handed out: a change may arrive after the first iterator already had it.
        std::set<uint64_t> given;
    };
    CFRunLoopSourceRef source = nullptr;  // the port's own reference
    bool scheduled = false;
    std::vector<Notification> notifications;
};

namespace {

struct Call {
    IOServiceMatchingCallback callback;
    void* refCon;
    io_iterator_t iterator;
};

// Every notification port of the process, and the delivery of the machine's service changes to them.
class NotificationPorts {
public:
    static NotificationPorts& shared() {
        static NotificationPorts* ports = new NotificationPorts;
        return *ports;
    }

    IONotificationPortRef create() {
        auto port = std::make_unique<IONotificationPort>();
        IONotificationPortRef ref = port.get();
        auto source = std::make_unique<CFRunLoopSource>();
        source->schedule = [ref] { shared().scheduled(ref, true); };
        source->unschedule = [ref] { shared().scheduled(ref, false); };
        port->source = source.release();  // released with CFRelease when the port goes
        bool first;
        {
            std::lock_guard lock(mutex_);
            ports_.push_back(std::move(port));
            first = !listening_;
            listening_ = true;
        }
        if (first)
            IOKitBackend::current().setServicesChangedHandler(
                [](const std::vector<IOServiceRecord>& added, const std::vector<IOServiceRecord>& removed) {
                    shared().servicesChanged(added, removed);
                });
        return ref;
    }

    void destroy(IONotificationPortRef ref) {
        std::unique_ptr<IONotificationPort> port;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) { return p.get() == ref; });
            if (it == ports_.end()) return;
            port = std::move(*it);
            ports_.erase(it);
        }
        CFRunLoopSourceInvalidate(port->source);
        CFRelease(port->source);
        for (const auto& n : port->notifications) IOObjectTable::shared().release(n.iterator);
    }

    bool exists(IONotificationPortRef ref) {
        std::lock_guard lock(mutex_);
        return std::any_of(ports_.begin(), ports_.end(), [&](const auto& p) { return p.get() == ref; });
    }

    void add(IONotificationPortRef ref, IONotificationPort::Notification notification) {
        std::lock_guard lock(mutex_);
        ref->notifications.push_back(std::move(notification));
    }

private:
    void scheduled(IONotificationPortRef ref, bool inLoop) {
        std::vector<Call> calls;
        {
            std::lock_guard lock(mutex_);
            ref->scheduled = inLoop;
            if (!inLoop) return;
            for (auto& n : ref->notifications)
                if (std::exchange(n.pending, false)) calls.push_back({n.callback, n.refCon, n.iterator});
        }
        for (const auto& c : calls) c.callback(c.refCon, c.iterator);
    }

    void servicesChanged(const std::vector<IOServiceRecord>& added, const std::vector<IOServiceRecord>& removed) {
        std::vector<Call> calls;
        {
            std::lock_guard lock(mutex_);
            IOObjectTable& table = IOObjectTable::shared();
            for (auto& port : ports_) {
                for (auto& n : port->notifications) {
                    std::vector<IOServiceRecord> matched;
                    for (const auto& s : n.arrivals ? added : removed)
                        if (serviceMatches(n.matching, s) && n.given.insert(s.registryID).second) matched.push_back(s);
                    if (matched.empty()) continue;
                    bool armed = table.drained(n.iterator);
                    table.append(n.iterator, matched);
                    if (!armed) continue;
                    if (port->scheduled)
                        calls.push_back({n.callback, n.refCon, n.iterator});
                    else
                        n.pending = true;
                }
            }
        }
        for (const auto& c : calls) c.callback(c.refCon, c.iterator);
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<IONotificationPort>> ports_;
    bool listening_ = false;
};

}  // namespace

IONotificationPortRef IONotificationPortCreate(mach_port_t) { return NotificationPorts::shared().create(); }

void IONotificationPortDestroy(IONotificationPortRef notify) { NotificationPorts::shared().destroy(notify); }

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify) {
    return notify && NotificationPorts::shared().exists(notify) ? notify->source : nullptr;
}

kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification) {
    if (!notifyPort || !notificationType || !matching || !callback || !notification ||
        !NotificationPorts::shared().exists(notifyPort))
        return kIOReturnBadArgument;
    IONotificationPort::Notification n;
    if (std::strcmp(notificationType, kIOTerminatedNotification) == 0) {
        n.arrivals = false;
    } else if (std::strcmp(notificationType, kIOFirstMatchNotification) != 0 &&
               std::strcmp(notificationType, kIOPublishNotification) != 0 &&
               std::strcmp(notificationType, kIOMatchedNotification) != 0) {
        return kIOReturnUnsupported;
    }
    n.matching = *matching;
    n.callback = callback;
    n.refCon = refCon;
    std::vector<IOServiceRecord> present;
    if (n.arrivals) {
        std::vector<IOServiceRecord> all;
        if (kern_return_t status = IOKitBackend::current().services(all); status != KERN_SUCCESS) return status;
        for (auto& s : all) {
            if (!serviceMatches(n.matching, s)) continue;
            n.given.insert(s.registryID);
            present.push_back(std::move(s));
        }
    }
    n.iterator = IOObjectTable::shared().addIterator(std::move(present));
    *notification = n.iterator;
    NotificationPorts::shared().add(notifyPort, std::move(n));
    return KERN_SUCCESS;
}
