#pragma once
// One sd-bus connection to the session or the system bus, served on the main run loop: its
// descriptor is a run-loop source, its callbacks (method handlers, signal matches, replies) run
// there, and what is sent is written out before the call that sent it returns. Nothing on it waits
// for a reply: callers use the asynchronous calls. Main thread only.
#include "platform/foundation/RunLoop.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class MainLoopBus {
public:
    enum class Kind { Session, System };

    // The connection (DBUS_SESSION_BUS_ADDRESS / DBUS_SYSTEM_BUS_ADDRESS name the bus), or nullptr
    // with the reason when it cannot be opened.
    static std::unique_ptr<MainLoopBus> open(Kind kind, std::string* error);
    // A bus at a D-Bus address another bus handed out (the accessibility bus). Only local sockets
    // ("unix:") are taken: an address may name a program to run, and none is ever run from one.
    static std::unique_ptr<MainLoopBus> openAddress(const std::string& address, std::string* error);
    ~MainLoopBus();
    MainLoopBus(const MainLoopBus&) = delete;
    MainLoopBus& operator=(const MainLoopBus&) = delete;

    sd_bus* get() const { return bus_; }
    bool isOpen() const;
    // Writes out what was queued since (a signal, a call); false when the connection is gone.
    bool flush();
    // Called once, on the main thread, when the bus goes away.
    void setLostHandler(std::function<void()> handler) { lost_ = std::move(handler); }

private:
    explicit MainLoopBus(sd_bus* bus);
    void serve();
    void close();

    sd_bus* bus_;
    RunLoop::WatchId watch_ = 0;
    std::function<void()> lost_;
    // Cleared when this connection ends, so a perform queued for it does nothing after.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class>
struct BusMemberOf;
template <class Result, class Object>
struct BusMemberOf<Result (Object::*)(sd_bus_message*)> {
    using Type = Object;
    static constexpr bool answers = !std::is_void_v<Result>;
};

// An sd-bus message handler (a method, a match, a reply) that hands the message to a member of the
// object given as the callback's data: `busCallback<&SessionWatcher::prepareForSleep>`. A member
// that returns int answers for the handler; a void one has handled the message.
template <auto Member>
int busCallback(sd_bus_message* message, void* object, sd_bus_error*) {
    auto* self = static_cast<typename BusMemberOf<decltype(Member)>::Type*>(object);
    if constexpr (BusMemberOf<decltype(Member)>::answers) {
        return (self->*Member)(message);
    } else {
        (self->*Member)(message);
        return 0;
    }
}
