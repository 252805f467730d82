#pragma once
// The tests' own StatusNotifierWatcher on the private session bus: owns
// org.kde.StatusNotifierWatcher at /StatusNotifierWatcher and keeps every item that registers
// (what it named, and who sent it), as a tray's watcher would before its host reads the items.
// Main thread only.
#include "tests/support/BusPeer.h"

#include <string>
#include <vector>

class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher();  // the name is owned when this returns
    ~FakeStatusNotifierWatcher();

    struct Registration {
        std::string service;
        std::string sender;
    };
    const std::vector<Registration>& registrations() const { return registrations_; }
    // Runs the main loop until `count` registrations arrived; false when they did not within 10 s.
    bool waitForRegistrations(size_t count);

    BusPeer& peer() { return peer_; }
    // Handlers called by sd-bus.
    int registerItem(sd_bus_message* call);
    int appendProperty(const char* name, sd_bus_message* reply);

private:
    BusPeer peer_{MainLoopBus::Kind::Session};
    sd_bus_slot* vtable_ = nullptr;
    std::vector<Registration> registrations_;
};
