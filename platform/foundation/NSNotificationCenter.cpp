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
    auto registration = std::make_shared<Observer>();
    registration->actionGeneration = registry.generation();  // before the lookup: a class added meanwhile voids it
    const std::type_info& type = typeid(*observer);
    registration->action = registry.findAction(registry.find(std::type_index(type)), selector);
    registration->actionType = &type;
    registration->observer = observer;
    registration->weakObserver = observer->weak_from_this();
    registration->owned = !registration->weakObserver.expired();
    registration->selector = std::move(selector);
    registration->name = std::move(name);
    registration->object = object;
    add(std::move(registration));
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(std::optional<std::string> name, NSObject* object,
                                                                   std::function<void(NSNotification*)> block) {
    auto token = std::make_shared<NSObject>();
    auto registration = std::make_shared<Observer>();
    registration->observer = token.get();
    registration->hasBlock = bool(block);
    registration->block = std::move(block);
    registration->name = std::move(name);
    registration->object = object;
    add(std::move(registration));
    return token;
}

const std::vector<const NSNotificationCenter::Observer*>& NSNotificationCenter::ObserverList::reachedBy(
    const std::string& name) const {
    if (byName.empty()) return anyName;
    auto found = byName.find(name);
    return found == byName.end() ? anyName : found->second;
}

std::shared_ptr<const NSNotificationCenter::ObserverList> NSNotificationCenter::indexed(
    std::vector<std::shared_ptr<const Observer>> all) {
    auto list = std::make_shared<ObserverList>();
    for (const auto& o : all)
        if (o->name) list->byName.try_emplace(*o->name);
    for (const auto& o : all) {
        if (o->name) {
            list->byName[*o->name].push_back(o.get());
            continue;
        }
        list->anyName.push_back(o.get());
        for (auto& [name, reached] : list->byName) reached.push_back(o.get());
    }
    list->all = std::move(all);
    return list;
}

void NSNotificationCenter::add(std::shared_ptr<Observer> registration) {
    std::shared_ptr<const ObserverList> replaced;  // released after the lock
    std::lock_guard lock(mutex_);
    registration->id = nextId_++;
    registered_.push_back(std::move(registration));
    replaced = std::move(observers_);
}

void NSNotificationCenter::indexLocked() {
    if (!observers_) observers_ = indexed(registered_);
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
    std::erase_if(registered_, [&](const std::shared_ptr<const Observer>& o) {
        if (!matches(*o)) return false;
        o->removed.store(true);
        removed.push_back(o);
        return true;
    });
    if (removed.empty()) return;
    replaced = std::move(observers_);
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object,
                                                std::optional<Value::Dictionary> userInfo) {
    NSNotification notification(&name, object, std::move(userInfo));
    postNotification(notification);
}

void NSNotificationCenter::postNotification(NSNotification& notification) {
    std::shared_ptr<const ObserverList> snapshot;
    {
        std::lock_guard lock(mutex_);
        indexLocked();
        snapshot = observers_;
    }
    ClassRegistry& registry = ClassRegistry::shared();
    const std::vector<const Observer*>& reached = snapshot->reachedBy(notification.name());
    for (size_t i = 0; i < reached.size(); ++i) {
        const Observer* o = reached[i];
        // The registrations and their observers lie apart in memory, and a keyboard's post passes
        // a hundred of them: ask for the next ones while this one is called.
        if (i + 2 < reached.size()) __builtin_prefetch(reached[i + 2]);
        if (i + 1 < reached.size()) __builtin_prefetch(reached[i + 1]->observer);
        if (o->object && o->object != notification.object()) continue;
        if (o->removed.load()) continue;
        if (o->hasBlock) {
            o->block(&notification);
            continue;
        }
        // Keep an owned observer alive during its call; skip one that has gone away.
        std::shared_ptr<NSObject> keepAlive = o->weakObserver.lock();
        if (o->owned && !keepAlive) continue;
        const NSObject& observer = *o->observer;
        if (o->action && registry.generation() == o->actionGeneration && typeid(observer) == *o->actionType)
            (*o->action)(*o->observer, &notification);
        else
            o->observer->performSelector(o->selector, &notification);
    }
}
