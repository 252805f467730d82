#pragma once
// Class registry: class name -> base, factory, outlets, actions. Interface descriptions make objects
// by class name, set outlets by name and wire actions by selector string through it.
//
// Registration is one short block next to the class:
//
//     void AppDelegate::registerClass() {
//         ClassBuilder<AppDelegate>("AppDelegate", "NSObject")
//             .outlet("window", &AppDelegate::window)
//             .action("toggleWindow:", &AppDelegate::toggleWindow);
//     }
//
// Registering the same class twice is harmless (the second block replaces the first).
#include "platform/foundation/NSObject.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

class NSNotification;

struct ClassInfo {
    using Factory = std::function<std::shared_ptr<NSObject>()>;
    // Sets the outlet on the object; false when the value is not of the outlet's type.
    using OutletSetter = std::function<bool(NSObject& self, const std::shared_ptr<NSObject>& value)>;
    using Action = std::function<void(NSObject& self, NSObject* argument)>;
    // True when the outlet can hold the value (nullptr, or of the outlet's type); sets nothing, so
    // an interface description can check every connection before it makes the first.
    using OutletCheck = std::function<bool(const std::shared_ptr<NSObject>& value)>;

    std::string name;
    std::string base;  // empty for NSObject
    Factory factory;
    std::map<std::string, OutletSetter, std::less<>> outlets;
    std::map<std::string, OutletCheck, std::less<>> outletChecks;
    std::map<std::string, Action, std::less<>> actions;
    // An address in the code of the loaded object (executable, library, plug-in) that registered
    // the class: NSBundle::bundleForClass finds the class's bundle from it.
    const void* codeAddress = nullptr;
};

class ClassRegistry {
public:
    static ClassRegistry& shared();

    void add(std::type_index type, ClassInfo info);
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;

    // Walks the class and its bases.
    const ClassInfo::Action* findAction(const ClassInfo* cls, std::string_view selector) const;
    const ClassInfo::OutletSetter* findOutlet(const ClassInfo* cls, std::string_view outlet) const;
    const ClassInfo::OutletCheck* findOutletCheck(const ClassInfo* cls, std::string_view outlet) const;
    bool isSubclass(const ClassInfo* cls, std::string_view ancestor) const;

    std::shared_ptr<NSObject> make(std::string_view name) const;
    // Changes with every add(): an action found under one generation stays valid while it lasts.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    ClassRegistry() = default;
    mutable std::mutex mutex_;
    std::atomic<uint64_t> generation_{0};
    std::map<std::string, std::shared_ptr<ClassInfo>, std::less<>> byName_;
    std::map<std::type_index, std::shared_ptr<ClassInfo>> byType_;
    // byType_ by the address of the type's name, which one type_info keeps: every performSelector
    // looks its object's type up, and comparing mangled names costs more than the call. Cleared
    // by add(); an entry counts only for an equal type (a pointer comparison when it is the same).
    mutable std::unordered_map<const char*, std::pair<std::type_index, const ClassInfo*>> byTypeName_;
};

template <class T>
class ClassBuilder {
public:
    ClassBuilder(std::string name, std::string base) {
        info_.name = std::move(name);
        info_.base = std::move(base);
        info_.codeAddress = reinterpret_cast<const void*>(&ClassBuilder::codeMarker);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info_.factory = [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); };
    }
    ~ClassBuilder() { ClassRegistry::shared().add(std::type_index(typeid(T)), std::move(info_)); }

    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;

    // Outlet held as shared_ptr<U> (retained) or weak_ptr<U> (not retained).
    template <class U>
    ClassBuilder& outlet(std::string name, std::shared_ptr<U> T::*member) {
        info_.outletChecks[name] = accepts<U>;
        info_.outlets[std::move(name)] = [member](NSObject& self, const std::shared_ptr<NSObject>& value) {
            auto typed = std::dynamic_pointer_cast<U>(value);
            if (value && !typed) return false;
            static_cast<T&>(self).*member = typed;
            return true;
        };
        return *this;
    }
    template <class U>
    ClassBuilder& outlet(std::string name, std::weak_ptr<U> T::*member) {
        info_.outletChecks[name] = accepts<U>;
        info_.outlets[std::move(name)] = [member](NSObject& self, const std::shared_ptr<NSObject>& value) {
            auto typed = std::dynamic_pointer_cast<U>(value);
            if (value && !typed) return false;
            static_cast<T&>(self).*member = typed;
            return true;
        };
        return *this;
    }
    // Outlet set through a setter taking shared_ptr<U>.
    template <class U>
    ClassBuilder& outlet(std::string name, void (T::*setter)(std::shared_ptr<U>)) {
        info_.outletChecks[name] = accepts<U>;
        info_.outlets[std::move(name)] = [setter](NSObject& self, const std::shared_ptr<NSObject>& value) {
            auto typed = std::dynamic_pointer_cast<U>(value);
            if (value && !typed) return false;
            (static_cast<T&>(self).*setter)(typed);
            return true;
        };
        return *this;
    }

    // Actions: no argument ("refresh"), a sender ("keyPressed:") or a notification.
    ClassBuilder& action(std::string selector, void (T::*method)()) {
        info_.actions[std::move(selector)] = [method](NSObject& self, NSObject*) {
            (static_cast<T&>(self).*method)();
        };
        return *this;
    }
    ClassBuilder& action(std::string selector, void (T::*method)(NSObject*)) {
        info_.actions[std::move(selector)] = [method](NSObject& self, NSObject* argument) {
            (static_cast<T&>(self).*method)(argument);
        };
        return *this;
    }
    ClassBuilder& action(std::string selector, void (T::*method)(NSNotification*)) {
        info_.actions[std::move(selector)] = [method](NSObject& self, NSObject* argument) {
            (static_cast<T&>(self).*method)(asNotification(argument));
        };
        return *this;
    }
    ClassBuilder& action(std::string selector, ClassInfo::Action action) {
        info_.actions[std::move(selector)] = std::move(action);
        return *this;
    }
    ClassBuilder& factory(ClassInfo::Factory f) {
        info_.factory = std::move(f);
        return *this;
    }

private:
    static NSNotification* asNotification(NSObject* argument);
    template <class U>
    static bool accepts(const std::shared_ptr<NSObject>& value) {
        return !value || dynamic_cast<U*>(value.get()) != nullptr;
    }
    // Hidden, so every loaded object that registers classes has its own copy: its address lies in
    // the registering object's code, never in another that happens to instantiate it too.
    __attribute__((visibility("hidden"), noinline)) static void codeMarker() { asm(""); }
    ClassInfo info_;
};

NSNotification* notificationFromObject(NSObject* object);

template <class T>
NSNotification* ClassBuilder<T>::asNotification(NSObject* argument) {
    return notificationFromObject(argument);
}
