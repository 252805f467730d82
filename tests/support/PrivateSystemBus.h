#pragma once
// A private system bus for one test: `dbus-daemon --config-file` with the tests' own configuration
// (system-bus.conf: any client may own any name) on a socket in a temporary folder, with
// DBUS_SYSTEM_BUS_ADDRESS pointing at it until the destructor. Programs started afterwards inherit
// it. Fakes of system services (logind) connect to address() and own their names there.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

class PrivateSystemBus {
public:
    PrivateSystemBus();  // throws std::runtime_error when no daemon answers
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    const std::string& address() const { return address_; }

private:
    TempDir dir_;
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
    std::unique_ptr<ScopedEnv> env_;
};
