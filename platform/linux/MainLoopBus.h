#pragma once
// One sd-bus connection to the session or the system bus, served on the main run loop: its
// descriptor is a run-loop source, its callbacks (method handlers, signal matches, replies) run
// there, and what is sent is written out before the call that sent it returns. Nothing on it waits
// for a reply: callers use the asynchronous calls. Main thread only.
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

struct sd_bus;

class MainLoopBus {
public:
    enum class Kind { Session, System };

    // The connection (DBUS_SESSION_BUS_ADDRESS / DBUS_SYSTEM_BUS_ADDRESS name the bus), or nullptr
    // with the reason when it cannot be opened.
    static std::unique_ptr<MainLoopBus> open(Kind kind, std::string* error);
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
