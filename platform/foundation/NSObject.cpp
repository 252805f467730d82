#include "platform/foundation/NSObject.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeindex>

NSObject::~NSObject() {
    if (observesNotifications_.load(std::memory_order_relaxed)) NSNotificationCenter::removeDestroyedObserver(this);
}

const ClassInfo* NSObject::classInfo() const { return ClassRegistry::shared().find(std::type_index(typeid(*this))); }

std::string NSObject::className() const {
    if (auto cls = classInfo()) return cls->name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    return name;
}

bool NSObject::isKindOfClass(std::string_view name) const {
    return ClassRegistry::shared().isSubclass(classInfo(), name);
}

bool NSObject::respondsToSelector(std::string_view selector) const {
    return ClassRegistry::shared().findAction(classInfo(), selector) != nullptr;
}

bool NSObject::performSelector(std::string_view selector, NSObject* argument) {
    auto action = ClassRegistry::shared().findAction(classInfo(), selector);
    if (!action) return false;
    (*action)(*this, argument);
    return true;
}

void NSObject::performSelectorAfterDelay(std::string_view selector, std::shared_ptr<NSObject> argument,
                                         double delaySeconds) {
    auto self = weak_from_this().lock();
    NSObject* raw = this;
    RunLoop::main().addTimer(Clock::shared().now() + delaySeconds, 0,
                             [self, raw, selector = std::string(selector), argument] {
                                 raw->performSelector(selector, argument.get());
                             });
}
