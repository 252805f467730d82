/*
 * Keeps the known classes by name and by C++ type, and answers questions about them through their
 * chain of bases. Both maps share one ClassInfo and are guarded by one mutex, together with a
 * cache of lookups by type. Bases are linked by name, so each step up a chain is a fresh find.
 */
#include "platform/foundation/ClassRegistry.h"

#include "platform/foundation/NSNotificationCenter.h"

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry* registry = [] {
        auto* r = new ClassRegistry;  // lives for the process
        ClassInfo root;
        root.name = "NSObject";
        // The root is added through r, as calling shared() here would re-enter its own unfinished
        // initialization.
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
    // The cache also holds failed lookups and may point to an entry just replaced, so it must go
    // with every change.
    byTypeName_.clear();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto cached = byTypeName_.find(type.name());
    // Different types can have the same name text, so a hit counts only if the type itself
    // matches.
    if (cached != byTypeName_.end() && cached->second.first == type) return cached->second.second;
    auto it = byType_.find(type);
    const ClassInfo* found = it == byType_.end() ? nullptr : it->second.get();
    byTypeName_.insert_or_assign(type.name(), std::pair{type, found});
    return found;
}

namespace {

// The first entry under the key in the class or its nearest base; 64 steps at most, so a cycle
// of bases ends.
template <class Map>
const typename Map::mapped_type* findInChain(const ClassRegistry& registry, const ClassInfo* cls,
                                             Map ClassInfo::*map, std::string_view key) {
    for (int depth = 0; cls && depth < 64; ++depth) {
        const Map& entries = cls->*map;
        auto it = entries.find(key);
        // The nearest class wins, so an entry in a derived class hides its base's. An unregistered
        // base ends the search.
        if (it != entries.end()) return &it->second;
        cls = cls->base.empty() ? nullptr : registry.find(cls->base);
    }
    return nullptr;
}

}  // namespace

const ClassInfo::Action* ClassRegistry::findAction(const ClassInfo* cls, std::string_view selector) const {
    return findInChain(*this, cls, &ClassInfo::actions, selector);
}

const ClassInfo::OutletSetter* ClassRegistry::findOutlet(const ClassInfo* cls, std::string_view outlet) const {
    return findInChain(*this, cls, &ClassInfo::outlets, outlet);
}

const ClassInfo::OutletCheck* ClassRegistry::findOutletCheck(const ClassInfo* cls, std::string_view outlet) const {
    return findInChain(*this, cls, &ClassInfo::outletChecks, outlet);
}

bool ClassRegistry::isSubclass(const ClassInfo* cls, std::string_view ancestor) const {
    for (int depth = 0; cls && depth < 64; ++depth) {
        // A class counts as a subclass of itself.
        if (cls->name == ancestor) return true;
        cls = cls->base.empty() ? nullptr : find(cls->base);
    }
    return false;
}

std::shared_ptr<NSObject> ClassRegistry::make(std::string_view name) const {
    const ClassInfo* cls = find(name);
    if (!cls || !cls->factory) return nullptr;
    // The lock is already released, so a factory may use the registry.
    return cls->factory();
}

// The null test matters, as typeid on a null object throws; the cast below turns null into null
// and still accepts subclasses of NSNotification.
NSNotification* notificationFromObject(NSObject* object) {
    // Every notification posted is of exactly this type; the compare costs a fraction of the cast.
    if (object && typeid(*object) == typeid(NSNotification)) return static_cast<NSNotification*>(object);
    return dynamic_cast<NSNotification*>(object);
}
