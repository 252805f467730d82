#pragma once
// A test's own connection to a private bus, served on the main run loop as the platform's are, so
// that a test can talk to bus objects of its own process without blocking them: call() and own()
// run the main loop until the bus has answered. Fakes of desktop services (a tray's watcher,
// logind) are built on it. Main thread only.
#include "platform/linux/MainLoopBus.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct BusMessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using BusMessage = std::unique_ptr<sd_bus_message, BusMessageUnref>;

class BusPeer {
public:
    explicit BusPeer(MainLoopBus::Kind kind);  // throws std::runtime_error when the bus cannot be reached
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    sd_bus* get() const { return bus_->get(); }
    std::string uniqueName() const;
    // Takes the name on the bus; throws when the bus refuses.
    void own(const std::string& name);

    // Calls the method, its arguments written by `arguments`, and waits for the answer: the reply
    // (sd_bus_message_is_method_error tells an error), or nullptr when none came within 10 s.
    using Arguments = std::function<void(sd_bus_message*)>;
    BusMessage call(const std::string& destination, const std::string& path, const std::string& interface,
                    const std::string& member, const Arguments& arguments = {});

    // Keeps every signal of this interface and member (any sender and path) from now on.
    void listen(const std::string& interface, const std::string& member);
    const std::vector<BusMessage>& heard() const { return heard_; }
    // Runs the main loop until `count` signals were heard; false when they did not come within 10 s.
    bool waitForSignals(size_t count);

    // Emits a signal from this connection, its arguments written by `arguments`.
    void emit(const std::string& path, const std::string& interface, const std::string& member,
              const Arguments& arguments = {});

private:
    static int keep(sd_bus_message* m, void* peer, sd_bus_error*);

    std::unique_ptr<MainLoopBus> bus_;
    std::vector<sd_bus_slot*> slots_;
    std::vector<BusMessage> heard_;
};
