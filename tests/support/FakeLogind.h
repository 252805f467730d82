#pragma once
// The tests' own logind on the stand-in system bus (PrivateBus::Kind::System): owns
// org.freedesktop.login1 and answers GetSessionByPID for the pids it is told are in its one
// session, GetSession for that session's id and, when the user has a display session, for
// "auto"; it records each question and emits the session's Lock and Unlock and the manager's
// PrepareForSleep when a test says so. Main thread only.
#include "tests/support/BusPeer.h"

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

class FakeLogind {
public:
    struct Options {
        std::set<pid_t> pidsInSession;
        bool displaySession = true;  // the user's display session is the one session
    };
    explicit FakeLogind(Options options);  // the name is owned when this returns
    ~FakeLogind();

    static constexpr const char* kSessionId = "c1";
    static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c1";

    // "GetSessionByPID <pid>", "GetSession <id>", in order.
    const std::vector<std::string>& questions() const { return questions_; }
    void emitLock();
    void emitUnlock();
    void emitPrepareForSleep(bool start);

    BusPeer& peer() { return peer_; }
    // Handlers called by sd-bus.
    int getSessionByPID(sd_bus_message* call);
    int getSession(sd_bus_message* call);

private:
    BusPeer peer_{MainLoopBus::Kind::System};
    Options options_;
    sd_bus_slot* vtable_ = nullptr;
    std::vector<std::string> questions_;
};
