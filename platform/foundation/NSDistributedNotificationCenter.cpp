#include "platform/foundation/NSDistributedNotificationCenter.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SessionBusConnection.h"

NSDistributedNotificationCenter* NSDistributedNotificationCenter::defaultCenter() {
    static auto* center = new NSDistributedNotificationCenter;  // lives for the process
    return center;
}

NSDistributedNotificationCenter::NSDistributedNotificationCenter()
    : bus_(std::make_unique<SessionBusConnection>([this](DistributedNotificationWire::Notification& n) {
          deliver(n.name, n.object, std::move(n.userInfo));
      })) {}

NSDistributedNotificationCenter::~NSDistributedNotificationCenter() = default;

bool NSDistributedNotificationCenter::isUsingSessionBus() const {
    return bus_->isConnected();
}

void NSDistributedNotificationCenter::addObserver(NSObject* observer, std::string selector,
                                                  std::optional<std::string> name, std::optional<std::string> object) {
    if (!observer) return;
    bus_->connectIfAddressChanged();
    if (!object || object->empty()) {
        observers_.addObserver(observer, std::move(selector), std::move(name), nullptr);
        return;
    }
    // The local centre filters objects by identity; distributed objects are strings.
    std::weak_ptr<NSObject> weak = observer->weak_from_this();
    bool owned = !weak.expired();
    auto token = observers_.addObserverForName(
        std::move(name), nullptr, [observer, weak, owned, selector = std::move(selector), object](NSNotification* n) {
            if (n->objectName() != object) return;
            std::shared_ptr<NSObject> keepAlive = weak.lock();
            if (owned && !keepAlive) return;
            observer->performSelector(selector, n);
        });
    std::lock_guard lock(mutex_);
    filteredTokens_[observer].push_back(std::move(token));
}

std::shared_ptr<NSObject> NSDistributedNotificationCenter::addObserverForName(
    std::optional<std::string> name, std::optional<std::string> object, std::function<void(NSNotification*)> block) {
    bus_->connectIfAddressChanged();
    if (!object || object->empty()) return observers_.addObserverForName(std::move(name), nullptr, std::move(block));
    return observers_.addObserverForName(std::move(name), nullptr,
                                         [object = std::move(object), block = std::move(block)](NSNotification* n) {
                                             if (n->objectName() == object) block(n);
                                         });
}

void NSDistributedNotificationCenter::removeObserver(NSObject* observer) {
    observers_.removeObserver(observer);
    std::vector<std::shared_ptr<NSObject>> tokens;
    {
        std::lock_guard lock(mutex_);
        auto it = filteredTokens_.find(observer);
        if (it == filteredTokens_.end()) return;
        tokens = std::move(it->second);
        filteredTokens_.erase(it);
    }
    for (auto& token : tokens) observers_.removeObserver(token.get());
}

void NSDistributedNotificationCenter::postNotificationName(const std::string& name, std::optional<std::string> object,
                                                           std::optional<Value::Dictionary> userInfo, bool) {
    bus_->connectIfAddressChanged();
    DistributedNotificationWire::Notification n{name, object.value_or(""), userInfo.value_or(Value::Dictionary())};
    if (bus_->post(n)) return;  // this process receives it back from the bus
    RunLoop::main().perform([this, n = std::move(n)]() mutable { deliver(n.name, n.object, std::move(n.userInfo)); });
}

void NSDistributedNotificationCenter::deliverDesktopNotification(const std::string& name) {
    RunLoop::main().perform([this, name] { deliver(name, "", {}); });
}

void NSDistributedNotificationCenter::deliver(const std::string& name, const std::string& object,
                                              Value::Dictionary userInfo) {
    std::optional<Value::Dictionary> info;
    if (!userInfo.empty()) info = std::move(userInfo);
    NSNotification notification(name, nullptr, std::move(info));
    if (!object.empty()) notification.setObjectName(object);
    observers_.postNotification(notification);
}
