#include "platform/foundation/NSNotificationCenter.h"

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    static auto* center = new NSNotificationCenter;  // lives for the process
    return center;
}

void NSNotificationCenter::addObserver(NSObject* observer, std::string selector, std::optional<std::string> name,
                                       NSObject* object) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    auto weak = observer->weak_from_this();
    bool owned = !weak.expired();
    observers_.push_back(std::make_shared<const Observer>(Observer{nextId_++, observer, std::move(weak), owned,
                                                                   std::move(selector), nullptr, std::move(name),
                                                                   object, std::make_shared<std::atomic<bool>>(false)}));
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(std::optional<std::string> name, NSObject* object,
                                                                   std::function<void(NSNotification*)> block) {
    auto token = std::make_shared<NSObject>();
    std::lock_guard lock(mutex_);
    observers_.push_back(std::make_shared<const Observer>(Observer{nextId_++, token.get(), {}, false, {},
                                                                   std::move(block), std::move(name), object,
                                                                   std::make_shared<std::atomic<bool>>(false)}));
    return token;
}

void NSNotificationCenter::removeObserver(NSObject* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::shared_ptr<const Observer>& o) {
        if (o->observer != observer) return false;
        o->removed->store(true);
        return true;
    });
}

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::shared_ptr<const Observer>& o) {
        if (o->observer != observer || o->name != name) return false;
        o->removed->store(true);
        return true;
    });
}

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name, NSObject* object) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const std::shared_ptr<const Observer>& o) {
        if (o->observer != observer || o->name != name || o->object != object) return false;
        o->removed->store(true);
        return true;
    });
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object,
                                                std::optional<Value::Dictionary> userInfo) {
    NSNotification notification(name, object, std::move(userInfo));
    postNotification(notification);
}

void NSNotificationCenter::postNotification(NSNotification& notification) {
    std::vector<std::shared_ptr<const Observer>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot.reserve(observers_.size());
        for (const auto& o : observers_) {
            if (o->name && *o->name != notification.name()) continue;
            if (o->object && o->object != notification.object()) continue;
            snapshot.push_back(o);
        }
    }
    for (const auto& o : snapshot) {
        if (o->removed->load()) continue;
        if (o->block) {
            o->block(&notification);
            continue;
        }
        // Keep an owned observer alive during its call; skip one that has gone away.
        std::shared_ptr<NSObject> keepAlive = o->weakObserver.lock();
        if (o->owned && !keepAlive) continue;
        o->observer->performSelector(o->selector, &notification);
    }
}
