#pragma once
// The backend a front forwards to: the one installed (a live desktop, a test's double), else the
// virtual machine, which joins the machine on first use. Thread-safe.
#include "platform/virtual/MachineBackends.h"
#include "platform/virtual/VirtualMachine.h"

#include <atomic>

template <class Backend>
class BackendSlot {
public:
    Backend& current() {
        Backend* backend = installed_.load();
        return backend ? *backend : VirtualMachine::shared().backends();
    }
    void install(Backend* backend) { installed_.store(backend); }

private:
    std::atomic<Backend*> installed_{nullptr};
};
