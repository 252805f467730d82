#pragma once
// Notifications between processes of the same user session, carried on the session bus.
// Observers run on the main run loop of the observing process, never inside the post; a process
// receives its own posts too. A notification's object is a string (empty or none: no object), and
// empty user information arrives as none. With no session bus, delivery stays inside the process
// (one warning line says so); when a lost bus comes back the centre reconnects by itself.
// Thread-safe.
#include "platform/foundation/NSNotificationCenter.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SessionBusConnection;

class NSDistributedNotificationCenter : public NSObject {
public:
    static NSDistributedNotificationCenter* defaultCenter();

    // No name: every notification; no object: any object. The observer is not retained.
    void addObserver(NSObject* observer, std::string selector, std::optional<std::string> name,
                     std::optional<std::string> object);
    std::shared_ptr<NSObject> addObserverForName(std::optional<std::string> name, std::optional<std::string> object,
                                                 std::function<void(NSNotification*)> block);
    // Takes an observer or a token from addObserverForName.
    void removeObserver(NSObject* observer);

    // Delivery is always immediate: the signal is on the bus when this returns.
    void postNotificationName(const std::string& name, std::optional<std::string> object,
                              std::optional<Value::Dictionary> userInfo = std::nullopt,
                              bool deliverImmediately = true);

    // A notification that the desktop itself sends every process (the screen saver's, the screen
    // lock's), as this process heard it from the desktop: delivered to this process's observers
    // only, on the main run loop, since every process hears the desktop for itself. Thread-safe.
    void deliverDesktopNotification(const std::string& name);

    // True while notifications travel on the session bus; false while they stay in this process.
    bool isUsingSessionBus() const;

    ~NSDistributedNotificationCenter() override;

protected:
    NSDistributedNotificationCenter();

private:
    void deliver(const std::string& name, const std::string& object, Value::Dictionary userInfo);

    NSNotificationCenter observers_;
    std::mutex mutex_;
    // Observers with an object filter are registered as blocks; their tokens, by observer.
    std::map<NSObject*, std::vector<std::shared_ptr<NSObject>>> filteredTokens_;
    std::unique_ptr<SessionBusConnection> bus_;
};
