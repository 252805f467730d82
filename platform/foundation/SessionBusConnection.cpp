/*
 * Carries notifications between this process and the session bus. Outgoing ones are sent by post,
 * which then waits for the bus to answer a ping. Incoming ones pass from sd-bus through onSignal
 * and receive into inbox_, and serve hands them to the receiver after unlocking. mutex_ guards the
 * connection and the inbox; functions ending in Locked expect it held. A failed connection goes
 * through lost, which disconnects and starts the retry timer.
 */
#include "platform/foundation/SessionBusConnection.h"

#include "platform/foundation/Clock.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// At most one line about dropped notifications in this many seconds.
constexpr double kDropLogInterval = 10;
// In seconds of the run loop's clock, used for the first delay and for the repeat.
constexpr double kRetryInterval = 1;
constexpr uint64_t kTakenTimeoutMicroseconds = 5'000'000;
// Messages served in one run-loop pass before the rest wait for the next, so a flood cannot starve
// the loop.
constexpr int kMessagesPerPass = 64;

// On standard error for whoever runs the process, and in the system log for the record.
void warn(const std::string& text) {
    std::string line = "NSDistributedNotificationCenter: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

// Runs inside sd_bus_process, while serve holds the mutex. Returning 0 leaves the message open to
// other handlers.
int onSignal(sd_bus_message* message, void* connection, sd_bus_error*) {
    static_cast<SessionBusConnection*>(connection)->receive(message);
    return 0;
}

std::string currentAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address ? address : "";
}

}  // namespace

SessionBusConnection::SessionBusConnection(Receiver receiver) : receiver_(std::move(receiver)) {
    // The run loop's mutex is taken while this one is held; that cannot deadlock, since the loop
    // calls back with its own mutex released.
    std::lock_guard lock(mutex_);
    connectLocked(true);
}

SessionBusConnection::~SessionBusConnection() {
    std::lock_guard lock(mutex_);
    if (retrying_) RunLoop::main().cancelTimer(retry_);
    disconnectLocked();
}

bool SessionBusConnection::isConnected() const {
    std::lock_guard lock(mutex_);
    return bus_ != nullptr;
}

bool SessionBusConnection::connectLocked(bool announceFailure) {
    // Recorded before the attempt, so connectIfAddressChanged does not try a failing address again
    // on each call.
    lastAddress_ = currentAddress();
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    // The subscription is in place when this returns, so this process receives its own next post.
    if (r >= 0)
        r = sd_bus_match_signal(bus, &match_, nullptr, DistributedNotificationWire::kObjectPath,
                                DistributedNotificationWire::kInterface, DistributedNotificationWire::kMember,
                                onSignal, this);
    if (r < 0) {
        // Opening failed if there is no bus; otherwise only the subscription failed, and the open
        // connection has to be closed here.
        if (bus) {
            sd_bus_close(bus);
            sd_bus_unref(bus);
        }
        if (announceFailure)
            warn(std::string("no session bus (") + std::strerror(-r) + "); notifications stay inside this process");
        return false;
    }
    bus_ = bus;
    watch_ = RunLoop::main().watchReadable(sd_bus_get_fd(bus_), [this] { serve(); });
    // Signals that arrived while we waited for the subscription's reply are already read.
    RunLoop::main().perform([this] { serve(); });
    return true;
}

void SessionBusConnection::disconnectLocked() {
    // Lets callers disconnect without asking first whether there is a connection.
    if (!bus_) return;
    RunLoop::main().removeWatch(watch_);
    // The unref calls return null, which resets the members. The subscription goes before the bus
    // it belongs to.
    match_ = sd_bus_slot_unref(match_);
    sd_bus_close(bus_);
    bus_ = sd_bus_unref(bus_);
}

void SessionBusConnection::connectIfAddressChanged() {
    std::lock_guard lock(mutex_);
    if (currentAddress() == lastAddress_) return;
    disconnectLocked();  // a connection to the bus this process was told about before
    // A retry timer still running has nothing left to do once this succeeds; after a failure it
    // goes on.
    if (connectLocked(true) && retrying_) {
        RunLoop::main().cancelTimer(retry_);
        retrying_ = false;
    }
}

bool SessionBusConnection::post(const DistributedNotificationWire::Notification& notification) {
    std::unique_lock lock(mutex_);
    if (!bus_) return false;
    sd_bus_message* message = nullptr;
    int r = sd_bus_message_new_signal(bus_, &message, DistributedNotificationWire::kObjectPath,
                                      DistributedNotificationWire::kInterface, DistributedNotificationWire::kMember);
    if (r >= 0) r = DistributedNotificationWire::append(message, notification);
    // Only this notification is at fault, for instance by content the message cannot hold, so the
    // connection stays up.
    if (r < 0) {
        sd_bus_message_unref(message);
        warn("cannot carry \"" + notification.name + "\" on the bus (" + std::strerror(-r) +
             "); delivered inside this process only");
        return false;
    }
    r = sd_bus_send(bus_, message, nullptr);
    sd_bus_message_unref(message);
    if (r >= 0) r = waitUntilTakenLocked();
    if (r >= 0) return true;
    // lost() locks the same mutex, which is not recursive, and it belongs on the main thread, so
    // other threads post it.
    lock.unlock();
    if (RunLoop::isMainThread())
        lost();
    else
        RunLoop::main().perform([this] { lost(); });
    return false;
}

int SessionBusConnection::waitUntilTakenLocked() {
    int r;
    do {  // a signal that interrupts the wait asks again
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        r = sd_bus_message_new_method_call(bus_, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.Peer", "Ping");
        // The limit keeps post from hanging on a silent bus: after five seconds without an answer
        // the call fails and the connection counts as lost.
        if (r >= 0) r = sd_bus_call(bus_, call, kTakenTimeoutMicroseconds, &error, &reply);
        sd_bus_message_unref(call);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    } while (r == -EINTR);
    // Waiting for the answer read what else had come, so the descriptor may not wake the loop for it.
    RunLoop::main().perform([this] { serve(); });
    return r;
}

// The mutex is held here, so a notification is only queued; calling the receiver now would
// deadlock as soon as an observer posted.
void SessionBusConnection::receive(sd_bus_message* message) {
    std::string reason;
    if (auto notification = DistributedNotificationWire::read(message, reason))
        inbox_.push_back(std::move(*notification));
    else
        drop(message, reason);
}

void SessionBusConnection::serve() {
    std::vector<DistributedNotificationWire::Notification> received;
    bool gone = false;
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        if (!bus_) return;
        int r = 0;
        // Each round lets sd-bus handle one step, which may call receive. A result still above 0
        // afterwards means the limit ended the loop, and serve is posted again for the rest.
        for (int n = 0; n < kMessagesPerPass && (r = sd_bus_process(bus_, nullptr)) > 0; ++n) {
        }
        more = r > 0;
        gone = r < 0 || sd_bus_is_open(bus_) <= 0;
        received.swap(inbox_);
    }
    // Observers run unlocked: they may post or add observers.
    for (auto& notification : received) receiver_(notification);
    // Comes after delivery, so notifications that arrived before the connection broke still reach
    // the receiver.
    if (gone)
        lost();
    else if (more)
        RunLoop::main().perform([this] { serve(); });
}

void SessionBusConnection::lost() {
    std::lock_guard lock(mutex_);
    // Both post and serve may notice the same break; the second call finds no bus and warns no
    // more.
    if (!bus_) return;
    disconnectLocked();
    warn("lost the session bus; notifications stay inside this process until it returns");
    if (retrying_) return;
    retrying_ = true;
    retry_ = RunLoop::main().addTimer(Clock::shared().now() + kRetryInterval, kRetryInterval, [this] {
        std::lock_guard lock(mutex_);
        // Failures stay silent here, or an absent bus would add a warning every second. The timer
        // repeats until a connection stands.
        if (!bus_ && !connectLocked(false)) return;
        RunLoop::main().cancelTimer(retry_);
        retrying_ = false;
        warn("reconnected to the session bus");
    });
}

void SessionBusConnection::drop(sd_bus_message* message, const std::string& reason) {
    ++droppedSinceLog_;
    double now = Clock::shared().now();
    // The first drop is reported at once, as lastDropLog_ starts far in the past. With drops at 0,
    // 3, 5 and 12 seconds, those at 3 and 5 are only counted, and the report at 12 says 2 more.
    if (now - lastDropLog_ < kDropLogInterval) return;
    const char* sender = sd_bus_message_get_sender(message);
    std::string text = "dropped a malformed notification from " + std::string(sender ? sender : "an unknown sender") +
                       ": " + reason;
    if (droppedSinceLog_ > 1) text += " (" + std::to_string(droppedSinceLog_ - 1) + " more since the last report)";
    warn(text);
    lastDropLog_ = now;
    droppedSinceLog_ = 0;
}
