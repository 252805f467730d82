#pragma once
// Follows the desktop session for what the agent reacts to: the screen saver
// (org.freedesktop.ScreenSaver's ActiveChanged on the session bus), and logind's screen lock (this
// session's Lock and Unlock) and sleep (the manager's PrepareForSleep) on the system bus. They
// become the distributed notifications of the screen saver ("com.apple.screensaver.didstart",
// "...willstop", "...didstop") and of the lock ("com.apple.screenIsLocked", "...Unlocked"),
// delivered in this process, and the screen saver's engine in front while it runs. Before the screen
// locks, the machine sleeps or the screen saver starts, the keys this process holds down on the
// desktop are released. A missing bus, logind or session is one log line each; the rest works on.
//
// This process's session is the one logind gives for its pid, else the one XDG_SESSION_ID names,
// else the user's display session (a process of a user service is in no session itself). Only
// logind's own signals are heard on the system bus. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MainLoopBus;
class ScreenSaverFront;
struct sd_bus_message;
struct sd_bus_slot;

class SessionWatcher {
public:
    SessionWatcher(ScreenSaverFront& front, std::function<void()> releaseHeldKeys);
    ~SessionWatcher();
    SessionWatcher(const SessionWatcher&) = delete;
    SessionWatcher& operator=(const SessionWatcher&) = delete;

    // The screen saver's signal is heard from now on (the bus confirmed the subscription).
    bool followsScreenSaver() const { return followsScreenSaver_; }
    // The logind session followed, empty until it is found.
    const std::string& sessionPath() const { return sessionPath_; }
    // Logind has not answered yet where this process's session is.
    bool isAskingForSession() const { return sessionQuery_ != nullptr; }

    // Called by sd-bus.
    void screenSaverActiveChanged(sd_bus_message* signal);
    void screenSaverSubscribed(sd_bus_message* reply);
    void lockSignal(sd_bus_message* signal);
    void unlockSignal(sd_bus_message* signal);
    void prepareForSleep(sd_bus_message* signal);
    void sessionAnswered(sd_bus_message* reply);

private:
    void watchScreenSaver();
    void watchLogind();
    void askForSession();
    void lockChanged(sd_bus_message* signal, bool lock);

    ScreenSaverFront& front_;
    std::function<void()> releaseHeldKeys_;
    std::unique_ptr<MainLoopBus> sessionBus_;
    std::unique_ptr<MainLoopBus> systemBus_;
    std::vector<sd_bus_slot*> slots_;
    sd_bus_slot* sessionQuery_ = nullptr;
    // The ways left to find this process's session: each a GetSession argument, or empty for
    // GetSessionByPID.
    std::vector<std::optional<std::string>> sessionQueries_;
    std::string sessionPath_;
    bool followsScreenSaver_ = false;
    // None until the first signal: a desktop that repeats a signal (on a second object path) is heard once.
    std::optional<bool> screenSaverActive_;
    std::optional<bool> locked_;
};
