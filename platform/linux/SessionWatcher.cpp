#include "platform/linux/SessionWatcher.h"

#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/linux/DesktopLog.h"
#include "platform/linux/MainLoopBus.h"
#include "platform/linux/ScreenSaverFront.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* kLogName = "session";
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

void deliver(const char* name) { NSDistributedNotificationCenter::defaultCenter()->deliverDesktopNotification(name); }

}  // namespace

SessionWatcher::SessionWatcher(ScreenSaverFront& front, std::function<void()> releaseHeldKeys)
    : front_(front), releaseHeldKeys_(std::move(releaseHeldKeys)) {
    watchScreenSaver();
    watchLogind();
}

SessionWatcher::~SessionWatcher() {
    sd_bus_slot_unref(sessionQuery_);
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
}

void SessionWatcher::watchScreenSaver() {
    std::string error;
    sessionBus_ = MainLoopBus::open(MainLoopBus::Kind::Session, &error);
    if (!sessionBus_) {
        desktopLog(kLogName, "no session bus (" + error + "); the screen saver is not followed");
        return;
    }
    sessionBus_->setLostHandler([] { desktopLog(kLogName, "lost the session bus; the screen saver is not followed"); });
    // Any sender and path: screen savers publish the interface under several names and paths.
    sd_bus_slot* slot = nullptr;
    sd_bus_match_signal_async(sessionBus_->get(), &slot, nullptr, nullptr, "org.freedesktop.ScreenSaver",
                              "ActiveChanged", busCallback<&SessionWatcher::screenSaverActiveChanged>,
                              busCallback<&SessionWatcher::screenSaverSubscribed>, this);
    slots_.push_back(slot);
    sessionBus_->flush();
}

void SessionWatcher::watchLogind() {
    std::string error;
    systemBus_ = MainLoopBus::open(MainLoopBus::Kind::System, &error);
    if (!systemBus_) {
        desktopLog(kLogName, "no system bus (" + error + "); screen lock and sleep are not followed");
        return;
    }
    systemBus_->setLostHandler(
        [] { desktopLog(kLogName, "lost the system bus; screen lock and sleep are not followed"); });
    // The matches go out before the session is asked for, so they hold by the time logind answers.
    sd_bus* bus = systemBus_->get();
    const struct {
        const char* path;
        const char* interface;
        const char* member;
        sd_bus_message_handler_t handler;
    } matches[] = {{nullptr, kLogindSession, "Lock", busCallback<&SessionWatcher::lockSignal>},
                   {nullptr, kLogindSession, "Unlock", busCallback<&SessionWatcher::unlockSignal>},
                   {kLogindPath, kLogindManager, "PrepareForSleep", busCallback<&SessionWatcher::prepareForSleep>}};
    for (const auto& match : matches) {
        sd_bus_slot* slot = nullptr;
        sd_bus_match_signal_async(bus, &slot, kLogind, match.path, match.interface, match.member, match.handler,
                                  nullptr, this);
        slots_.push_back(slot);
    }
    sessionQueries_ = {std::nullopt};
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) sessionQueries_.emplace_back(id);
    sessionQueries_.emplace_back("auto");
    askForSession();
}

void SessionWatcher::askForSession() {
    sd_bus* bus = systemBus_->get();
    std::optional<std::string> id = sessionQueries_.front();
    sessionQueries_.erase(sessionQueries_.begin());
    if (id)
        sd_bus_call_method_async(bus, &sessionQuery_, kLogind, kLogindPath, kLogindManager, "GetSession",
                                 busCallback<&SessionWatcher::sessionAnswered>, this, "s", id->c_str());
    else
        sd_bus_call_method_async(bus, &sessionQuery_, kLogind, kLogindPath, kLogindManager, "GetSessionByPID",
                                 busCallback<&SessionWatcher::sessionAnswered>, this, "u", uint32_t(getpid()));
    systemBus_->flush();
}

void SessionWatcher::sessionAnswered(sd_bus_message* reply) {
    sessionQuery_ = sd_bus_slot_unref(sessionQuery_);
    const char* path = nullptr;
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "o", &path) > 0) {
        sessionPath_ = path;
        return;
    }
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    std::string why = error && error->message ? error->message : "an unreadable answer";
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
        desktopLog(kLogName, "no logind on the system bus (" + why + "); screen lock and sleep are not followed");
        return;
    }
    if (!sessionQueries_.empty()) {
        askForSession();
        return;
    }
    desktopLog(kLogName, "logind knows no session of this process (" + why + "); screen lock is not followed");
}

void SessionWatcher::screenSaverSubscribed(sd_bus_message* reply) {
    followsScreenSaver_ = !sd_bus_message_is_method_error(reply, nullptr);
}

void SessionWatcher::screenSaverActiveChanged(sd_bus_message* signal) {
    int active = 0;
    if (sd_bus_message_read(signal, "b", &active) < 0 || screenSaverActive_ == bool(active)) return;
    screenSaverActive_ = bool(active);
    if (active) {
        if (releaseHeldKeys_) releaseHeldKeys_();
        front_.screenSaverStarted();
        deliver("com.apple.screensaver.didstart");
    } else {
        deliver("com.apple.screensaver.willstop");
        front_.screenSaverStopped();
        deliver("com.apple.screensaver.didstop");
    }
}

void SessionWatcher::lockSignal(sd_bus_message* signal) { lockChanged(signal, true); }

void SessionWatcher::unlockSignal(sd_bus_message* signal) { lockChanged(signal, false); }

void SessionWatcher::lockChanged(sd_bus_message* signal, bool lock) {
    const char* path = sd_bus_message_get_path(signal);
    if (sessionPath_.empty() || !path || sessionPath_ != path) return;
    if (lock && releaseHeldKeys_) releaseHeldKeys_();
    if (locked_ == lock) return;
    locked_ = lock;
    deliver(lock ? "com.apple.screenIsLocked" : "com.apple.screenIsUnlocked");
}

void SessionWatcher::prepareForSleep(sd_bus_message* signal) {
    int start = 0;
    if (sd_bus_message_read(signal, "b", &start) > 0 && start && releaseHeldKeys_) releaseHeldKeys_();
}
