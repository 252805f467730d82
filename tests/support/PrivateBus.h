#pragma once
// A private session bus for one test (or a system bus, below). The constructor starts
// `dbus-daemon --session --nofork --print-address=1` listening on a socket in a temporary folder and
// points DBUS_SESSION_BUS_ADDRESS (DBUS_SYSTEM_BUS_ADDRESS) at it until the destructor, which kills
// the daemon and restores the old value. The stand-in system bus has the session bus's open policy,
// so a test's fake of a system service may own its name. Create it before anything in the test process touches
// NSDistributedNotificationCenter, so the centre connects to this bus; programs started by the test
// afterwards (ChildProcess, runProgram) inherit the address.
//
//   PrivateBus bus;
//   ChildProcess listener({programPath("quorva-notify"), "listen"}, {.stdoutFile = dir.file("out")});
//
// stop() kills the daemon to simulate the bus going away; start() brings one back at the same
// address, as a restarted session bus would be.
//
// PrivateBus(PrivateBus::System) is a private system bus instead: `dbus-daemon --config-file` with
// the tests' own configuration (system-bus.conf: any client may own any name, so a test's fake of
// a system service such as logind can stand where the service would), and DBUS_SYSTEM_BUS_ADDRESS.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

class PrivateBus {
public:
    enum Kind { Session, System };

    explicit PrivateBus(Kind kind = Session);  // throws std::runtime_error when no daemon answers
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // "unix:path=...", without the daemon's guid, so that a restarted daemon is the same address.
    const std::string& address() const { return address_; }
    bool isRunning() const { return daemon_ != nullptr; }
    void stop();
    void start();
    pid_t daemonPid() const { return daemon_ ? daemon_->pid() : 0; }

private:
    Kind kind_;
    TempDir dir_;
    std::string address_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<ChildProcess> daemon_;
};
