/*
 * Keeps a bus daemon running as a child process and its address in the environment. start()
 * returns once the daemon has printed a line, so clients can connect straight away.
 */
#include "tests/support/PrivateBus.h"

#include <stdexcept>

PrivateBus::PrivateBus(Kind kind) : kind_(kind), address_("unix:path=" + dir_.file("bus")) {
    start();
    // Set after the first start, so a constructor that throws leaves the environment alone. It
    // stays through stop() and start(), which reuse the address.
    env_ = std::make_unique<ScopedEnv>(kind_ == System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS",
                                       address_);
}

PrivateBus::~PrivateBus() {
    stop();
}

void PrivateBus::start() {
    if (daemon_) return;
    // The daemon prints its address once it listens; until then a client would find no socket.
    std::string configuration = kind_ == System
                                    ? "--config-file=" + std::string(QUORVA_SOURCE_DIR) + "/tests/support/system-bus.conf"
                                    : "--session";
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", configuration, "--nofork", "--address=" + address_,
                                 "--print-address=1"},
        ChildProcess::Options{.stdoutFile = std::nullopt, .discardStderr = true});
    if (!daemon_->readLine(10)) {
        // Makes isRunning() false and lets a later start() try again.
        daemon_.reset();
        throw std::runtime_error("dbus-daemon did not start");
    }
}

void PrivateBus::stop() {
    daemon_.reset();  // SIGKILL and reap
}
