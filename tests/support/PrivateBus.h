#pragma once
// A private session bus for one test. The constructor starts
// `dbus-daemon --session --nofork --print-address=1` listening on a socket in a temporary folder and
// points DBUS_SESSION_BUS_ADDRESS at it until the destructor, which kills the daemon and restores
// the old value. Create it before anything in the test process touches
// NSDistributedNotificationCenter, so the centre connects to this bus; programs started by the test
// afterwards (ChildProcess, runProgram) inherit the address.
//
//   PrivateBus bus;
//   ChildProcess listener({programPath("quorva-notify"), "listen"}, {.stdoutFile = dir.file("out")});
//
// stop() kills the daemon to simulate the bus going away; start() brings one back at the same
// address, as a restarted session bus would be.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

class PrivateBus {
public:
    PrivateBus();  // throws std::runtime_error when no daemon answers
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
    TempDir dir_;
    std::string address_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<ChildProcess> daemon_;
};
