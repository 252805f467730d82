#pragma once
// The distributed notification centre's link to the session bus (sd-bus): connects to the bus the
// environment names, subscribes to the notification signal, and serves the bus descriptor on the
// main run loop, so received notifications are handed over on the main thread. When the bus goes
// away it says so once and tries again every second until the bus is back. Thread-safe.
#include "platform/foundation/DistributedNotificationWire.h"
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

class SessionBusConnection {
public:
    using Receiver = std::function<void(DistributedNotificationWire::Notification&)>;

    // Connects at once; the receiver runs on the main thread for every valid notification.
    explicit SessionBusConnection(Receiver receiver);
    ~SessionBusConnection();
    SessionBusConnection(const SessionBusConnection&) = delete;
    SessionBusConnection& operator=(const SessionBusConnection&) = delete;

    bool isConnected() const;
    // Connects to the bus DBUS_SESSION_BUS_ADDRESS names when that changed since the last attempt.
    void connectIfAddressChanged();
    // Sends the signal and waits until the bus has taken it, so that it reaches every observer
    // also when this process ends right after. False when there is no bus to carry it.
    bool post(const DistributedNotificationWire::Notification& notification);

    // The subscription's callback, run by sd-bus inside serve() with the connection locked.
    void receive(sd_bus_message* message);

private:
    bool connectLocked(bool announceFailure);
    void disconnectLocked();
    void serve();  // main thread: the bus descriptor is readable
    void lost();   // main thread
    void drop(sd_bus_message* message, const std::string& reason);
    // The bus handles one connection's messages in order, so once it answers a call sent after a
    // signal it has taken the signal. (What it has not read yet is lost when a connection goes
    // away: the copies of our own posts it writes back to a process that has ended fail, and it
    // drops the connection with its unread messages.) A negative errno when it does not answer.
    int waitUntilTakenLocked();

    Receiver receiver_;
    mutable std::mutex mutex_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    RunLoop::WatchId watch_ = 0;
    RunLoop::TimerId retry_ = 0;
    bool retrying_ = false;
    std::string lastAddress_;
    std::vector<DistributedNotificationWire::Notification> inbox_;
    double lastDropLog_ = -1e300;
    unsigned droppedSinceLog_ = 0;
};
