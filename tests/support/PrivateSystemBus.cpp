/*
 * Ties a system bus daemon and the variable that points to it to one object's lifetime.
 */
#include "tests/support/PrivateSystemBus.h"

#include <stdexcept>

// dir_ is declared before address_, so the folder exists when the path is built.
PrivateSystemBus::PrivateSystemBus() : address_("unix:path=" + dir_.file("system_bus_socket")) {
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon",
                                 "--config-file=" + std::string(QUORVA_SOURCE_DIR) + "/tests/support/system-bus.conf",
                                 "--nofork", "--address=" + address_, "--print-address=1"},
        ChildProcess::Options{.stdoutFile = std::nullopt, .discardStderr = true});
    // The daemon prints its address once it listens.
    if (!daemon_->readLine(10)) throw std::runtime_error("the system bus daemon did not start");
    // Comes last, so a daemon that fails to start leaves the environment unchanged.
    env_ = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", address_);
}

PrivateSystemBus::~PrivateSystemBus() {
    // The old address is back before the daemon dies.
    env_.reset();
    daemon_.reset();  // SIGKILL and reap
}
