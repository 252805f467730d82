#pragma once
// The implementation of one facility that a front forwards to: a stand-in installed by a test or
// benchmark, else the chosen backend's (which asking for it chooses). Thread-safe; constant-
// initialised, so fronts may keep one at namespace scope.
#include "platform/backend/BackendRegistry.h"

#include <atomic>

template <class Facility>
class BackendSlot {
public:
    using Getter = Facility& (Backend::*)();
    constexpr explicit BackendSlot(Getter getter) : getter_(getter) {}

    Facility& current() {
        Backend& chosen = BackendRegistry::current();
        Facility* installed = installed_.load(std::memory_order_acquire);
        return installed ? *installed : (chosen.*getter_)();
    }
    // nullptr: back to the chosen backend's.
    void install(Facility* facility) { installed_.store(facility, std::memory_order_release); }

private:
    Getter getter_;
    std::atomic<Facility*> installed_{nullptr};
};
