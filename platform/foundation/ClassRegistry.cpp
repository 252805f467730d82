#include "platform/foundation/ClassRegistry.h"

#include "platform/foundation/NSNotificationCenter.h"

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry* registry = [] {
        auto* r = new ClassRegistry;  // lives for the process
        ClassInfo root;
        root.name = "NSObject";
        root.factory = [] { return std::make_shared<NSObject>(); };
        root.codeAddress = reinterpret_cast<const void*>(&ClassRegistry::shared);
        r->add(std::type_index(typeid(NSObject)), std::move(root));
        return r;
    }();
    return *registry;
}

void ClassRegistry::add(std::type_index type, ClassInfo info) {
    auto shared = std::make_shared<ClassInfo>(std::move(info));
    std::lock_guard lock(mutex_);
    byName_[shared->name] = shared;
    byType_.insert_or_assign(type, shared);
    byTypeName_.clear();
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto cached = byTypeName_.find(type.name());
    if (cached != byTypeName_.end() && cached->second.first == type) return cached->second.second;
    auto it = byType_.find(type);
    const ClassInfo* found = it == byType_.end() ? nullptr : it->second.get();
    byTypeName_.insert_or_assign(type.name(), std::pair{type, found});
    return found;
}

const ClassInfo::Action* ClassRegistry::findAction(const ClassInfo* cls, std::string_view selector) const {
    for (int depth = 0; cls && depth < 64; ++depth) {
        auto it = cls->actions.find(selector);
        if (it != cls->actions.end()) return &it->second;
        cls = cls->base.empty() ? nullptr : find(cls->base);
    }
    return nullptr;
}

const ClassInfo::OutletSetter* ClassRegistry::findOutlet(const ClassInfo* cls, std::string_view outlet) const {
    for (int depth = 0; cls && depth < 64; ++depth) {
        auto it = cls->outlets.find(outlet);
        if (it != cls->outlets.end()) return &it->second;
        cls = cls->base.empty() ? nullptr : find(cls->base);
    }
    return nullptr;
}

const ClassInfo::OutletCheck* ClassRegistry::findOutletCheck(const ClassInfo* cls, std::string_view outlet) const {
    for (int depth = 0; cls && depth < 64; ++depth) {
        auto it = cls->outletChecks.find(outlet);
        if (it != cls->outletChecks.end()) return &it->second;
        cls = cls->base.empty() ? nullptr : find(cls->base);
    }
    return nullptr;
}

bool ClassRegistry::isSubclass(const ClassInfo* cls, std::string_view ancestor) const {
    for (int depth = 0; cls && depth < 64; ++depth) {
        if (cls->name == ancestor) return true;
        cls = cls->base.empty() ? nullptr : find(cls->base);
    }
    return false;
}

std::shared_ptr<NSObject> ClassRegistry::make(std::string_view name) const {
    const ClassInfo* cls = find(name);
    if (!cls || !cls->factory) return nullptr;
    return cls->factory();
}

NSNotification* notificationFromObject(NSObject* object) { return dynamic_cast<NSNotification*>(object); }
