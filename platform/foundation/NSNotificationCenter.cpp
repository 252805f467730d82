#include "platform/foundation/NSNotificationCenter.h"

#include "platform/foundation/ClassRegistry.h"

#include <typeindex>
#include <utility>

namespace {

// Every centre of the process, for removeDestroyedObserver. Recursive: releasing a registration
// may end another observer, whose destructor comes back here on the same thread.
std::recursive_mutex& centresMutex() {
    static auto* mutex = new std::recursive_mutex;  // lives for the process
    return *mutex;
}
std::vector<NSNotificationCenter*>& centres() {
    static auto* list = new std::vector<NSNotificationCenter*>;  // lives for the process
    return *list;
}

}  // namespace

NSNotificationCenter::NSNotificationCenter() {
    std::lock_guard lock(centresMutex());
    centres().push_back(this);
}

NSNotificationCenter::~NSNotificationCenter() {
    std::lock_guard lock(centresMutex());
    std::erase(centres(), this);
}

void NSNotificationCenter::removeDestroyedObserver(NSObject* observer) {
    std::lock_guard lock(centresMutex());
    for (NSNotificationCenter* centre : centres()) centre->removeObserver(observer);
}

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    static auto* center = new NSNotificationCenter;  // lives for the process
    return center;
}

void NSNotificationCenter::addObserver(NSObject* observer, std::string selector, std::optional<std::string> name,
                                       NSObject* object) {
    if (!observer) return;
    observer->observesNotifications_.store(true, std::memory_order_relaxed);
    auto& registry = ClassRegistry::shared();
    uint64_t generation = registry.generation();  // before the lookup: a class added meanwhile voids it
    const std::type_info& type = typeid(*observer);
    const auto* action = registry.findAction(registry.find(std::type_index(type)), selector);
    auto weak = observer->weak_from_this();
    bool owned = !weak.expired();
    Observer registration{0, observer, std::move(weak), owned, std::move(selector), nullptr, std::move(name), 0,
                          object, std::make_shared<std::atomic<bool>>(false)};
    registration.action = action;
    registration.actionType = &type;
    registration.actionGeneration = generation;
    add(std::move(registration));
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(std::optional<std::string> name, NSObject* object,
                                                                   std::function<void(NSNotification*)> block) {
    auto token = std::make_shared<NSObject>();
    add(Observer{0, token.get(), {}, false, {}, std::move(block), std::move(name), 0, object,
                 std::make_shared<std::atomic<bool>>(false)});
    return token;
}

void NSNotificationCenter::add(Observer registration) {
    if (registration.name) registration.nameHash = std::hash<std::string>{}(*registration.name);
    std::lock_guard lock(mutex_);
    registration.id = nextId_++;
    auto list = std::make_shared<ObserverList>(*observers_);
    list->push_back(std::make_shared<const Observer>(std::move(registration)));
    observers_ = std::move(list);
}

void NSNotificationCenter::removeObserver(NSObject* observer) {
    removeWhere([&](const Observer& o) { return o.observer == observer; });
}

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name) {
    removeWhere([&](const Observer& o) { return o.observer == observer && o.name == name; });
}

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name, NSObject* object) {
    removeWhere([&](const Observer& o) { return o.observer == observer && o.name == name && o.object == object; });
}

void NSNotificationCenter::removeWhere(const std::function<bool(const Observer&)>& matches) {
    // Registrations are released after the lock: a block's captures may end an object whose
    // destructor removes its own registrations.
    std::vector<std::shared_ptr<const Observer>> removed;
    std::shared_ptr<const ObserverList> replaced;  // released after the lock too
    std::lock_guard lock(mutex_);
    auto kept = std::make_shared<ObserverList>();
    kept->reserve(observers_->size());
    for (const auto& o : *observers_) {
        if (!matches(*o)) {
            kept->push_back(o);
            continue;
        }
        o->removed->store(true);
        removed.push_back(o);
    }
    if (removed.empty()) return;
    replaced = std::exchange(observers_, std::move(kept));
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object,
                                                std::optional<Value::Dictionary> userInfo) {
    NSNotification notification(name, object, std::move(userInfo));
    postNotification(notification);
}

void NSNotificationCenter::postNotification(NSNotification& notification) {
    std::shared_ptr<const ObserverList> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = observers_;
    }
    size_t nameHash = std::hash<std::string>{}(notification.name());
    for (const auto& o : *snapshot) {
        if (o->name && (o->nameHash != nameHash || *o->name != notification.name())) continue;
        if (o->object && o->object != notification.object()) continue;
        if (o->removed->load()) continue;
        if (o->block) {
            o->block(&notification);
            continue;
        }
        // Keep an owned observer alive during its call; skip one that has gone away.
        std::shared_ptr<NSObject> keepAlive = o->weakObserver.lock();
        if (o->owned && !keepAlive) continue;
        const NSObject& observer = *o->observer;
        if (o->action && ClassRegistry::shared().generation() == o->actionGeneration &&
            typeid(observer) == *o->actionType)
            (*o->action)(*o->observer, &notification);
        else
            o->observer->performSelector(o->selector, &notification);
    }
}
