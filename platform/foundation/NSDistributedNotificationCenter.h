#pragma once
// Notifications between processes of the same user session, carried on the session bus.
// Observers run on the main run loop of the observing process; a process receives its own posts.
// With no session bus, delivery stays inside the process (one warning line says so).
#include "platform/foundation/NSNotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NSDistributedNotificationCenter : public NSObject {
public:
    static NSDistributedNotificationCenter* defaultCenter();

    // No name: every notification; no object: any object. The observer is not retained.
    void addObserver(NSObject* observer, std::string selector, std::optional<std::string> name,
                     std::optional<std::string> object);
    std::shared_ptr<NSObject> addObserverForName(std::optional<std::string> name, std::optional<std::string> object,
                                                 std::function<void(NSNotification*)> block);
    void removeObserver(NSObject* observer);

    void postNotificationName(const std::string& name, std::optional<std::string> object,
                              std::optional<Value::Dictionary> userInfo = std::nullopt,
                              bool deliverImmediately = true);

    virtual ~NSDistributedNotificationCenter() = default;

protected:
    NSDistributedNotificationCenter() = default;
};
