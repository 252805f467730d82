#pragma once
// The local notification centre (NSNotificationCenter defaultCenter): observers by name or any,
// by object or any, with a selector or a block; delivered synchronously on the posting thread.
// Delivery works on a snapshot: an observer removed during a delivery is not called afterwards,
// and a post made inside an observer is delivered at once. The list of observers is copied on
// write, so that a post takes its snapshot with one reference and no copying, and it is indexed
// by name, so that a post passes only the observers it reaches.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <string>
#include <unordered_map>
#include <vector>

class NSNotification : public NSObject {
public:
    NSNotification(std::string name, NSObject* object, std::optional<Value::Dictionary> userInfo)
        : ownName_(std::move(name)), ownUserInfo_(std::move(userInfo)), object_(object) {}
    // Borrows the name, which must outlive the notification: a post's own, made and delivered
    // within the post, needs no copy of it.
    NSNotification(const std::string* name, NSObject* object, std::optional<Value::Dictionary> userInfo)
        : ownUserInfo_(std::move(userInfo)), name_(name), object_(object) {}
    // Borrows the user information too (nullptr: none), for a poster that keeps its own.
    NSNotification(const std::string* name, NSObject* object, const Value::Dictionary* userInfo)
        : name_(name), object_(object), userInfo_(userInfo) {}
    NSNotification(const NSNotification&) = delete;
    NSNotification& operator=(const NSNotification&) = delete;

    const std::string& name() const { return *name_; }
    // The posting object of a local notification; valid during delivery only.
    NSObject* object() const { return object_; }
    // The string object of a distributed notification.
    const std::optional<std::string>& objectName() const { return objectName_; }
    void setObjectName(std::optional<std::string> objectName) { objectName_ = std::move(objectName); }
    // nullptr when the notification carries no user information.
    const Value::Dictionary* userInfo() const { return userInfo_; }

private:
    std::string ownName_;
    std::optional<Value::Dictionary> ownUserInfo_;
    const std::string* name_ = &ownName_;
    NSObject* object_;
    std::optional<std::string> objectName_;
    const Value::Dictionary* userInfo_ = ownUserInfo_ ? &*ownUserInfo_ : nullptr;
};

class NSNotificationCenter : public NSObject {
public:
    static NSNotificationCenter* defaultCenter();

    // No name: every notification. No object: any object. The observer is not retained.
    void addObserver(NSObject* observer, std::string selector, std::optional<std::string> name,
                     NSObject* object);
    // Returns the token to pass to removeObserver.
    std::shared_ptr<NSObject> addObserverForName(std::optional<std::string> name, NSObject* object,
                                                 std::function<void(NSNotification*)> block);
    void removeObserver(NSObject* observer);
    void removeObserver(NSObject* observer, const std::string& name);
    // Only the registrations for that name and that object; others of the observer stay.
    void removeObserver(NSObject* observer, const std::string& name, NSObject* object);

    // The notification borrows the name: it must last until the post returns (a constant or the
    // caller's own string, not one an observer may change or end).
    void postNotificationName(const std::string& name, NSObject* object,
                              std::optional<Value::Dictionary> userInfo = std::nullopt);
    void postNotification(NSNotification& notification);

    NSNotificationCenter();
    ~NSNotificationCenter() override;

    // Called by NSObject's destructor for an object that was ever an observer: its registrations
    // in every centre of the process go, so none is left pointing at a destroyed object.
    static void removeDestroyedObserver(NSObject* observer);

private:
    // What a post reads of every registration it passes comes first and fills one cache line:
    // a post to a keyboard's keys passes a hundred of them, and each is touched once per post.
    struct alignas(64) Observer {
        // Set when the registration goes, so that a delivery under way passes it by.
        mutable std::atomic<bool> removed{false};
        bool owned = false;
        bool hasBlock = false;
        NSObject* object = nullptr;
        NSObject* observer = nullptr;          // identity, for removal
        // The selector's action for the observer's type, found at registration: a post to many
        // observers then skips a registry walk each. Used only while the registry's generation
        // and the observer's dynamic type are still those it was found for.
        const std::function<void(NSObject&, NSObject*)>* action = nullptr;
        const std::type_info* actionType = nullptr;
        uint64_t actionGeneration = 0;
        std::weak_ptr<NSObject> weakObserver;  // set when the observer is owned by a shared_ptr
        // Read at registration, removal and for a block's call only.
        uint64_t id = 0;
        std::string selector;
        std::function<void(NSNotification*)> block;
        std::optional<std::string> name;
    };
    struct ObserverList {
        std::vector<std::shared_ptr<const Observer>> all;  // in the order of registration
        // For each name an observer asked for, the observers a post of it reaches (those of the
        // name and those of any name, in the order of registration); anyName for other names.
        std::unordered_map<std::string, std::vector<const Observer*>> byName;
        std::vector<const Observer*> anyName;
        const std::vector<const Observer*>& reachedBy(const std::string& name) const;
    };
    static std::shared_ptr<const ObserverList> indexed(std::vector<std::shared_ptr<const Observer>> all);
    void add(std::shared_ptr<Observer> registration);
    void removeWhere(const std::function<bool(const Observer&)>& matches);

    // The snapshot for posts, made from registered_ at the first post after a change (nullptr
    // until then), so that a keyboard's keys registering one after another index once, not once
    // each. Never changed in place: a delivery holds the list it started with while observers come
    // and go.
    void indexLocked();
    std::mutex mutex_;
    std::vector<std::shared_ptr<const Observer>> registered_;  // in the order of registration
    std::shared_ptr<const ObserverList> observers_;
    uint64_t nextId_ = 1;
};
