#pragma once
// The root of every object that an interface description, a notification or a target-action
// connection can name. Selectors are strings ("keyPressed:") looked up in the class registry.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

struct ClassInfo;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    // An object that observed a notification centre leaves it here, so that a registration it
    // did not remove never points at a destroyed object.
    virtual ~NSObject();

    // The registered class of this object's dynamic type, or nullptr when it has none.
    const ClassInfo* classInfo() const;
    // The registered class name, else the C++ type name.
    std::string className() const;
    bool isKindOfClass(std::string_view name) const;

    bool respondsToSelector(std::string_view selector) const;
    // Sends the action to this object. Selectors that end in ':' receive the argument; the others
    // ignore it. Returns false (and does nothing) when this object does not respond.
    bool performSelector(std::string_view selector, NSObject* argument = nullptr);
    // Runs the selector on the main run loop after the delay (default mode), keeping this object
    // alive until then.
    void performSelectorAfterDelay(std::string_view selector, std::shared_ptr<NSObject> argument,
                                   double delaySeconds);

    // Interface descriptions call this on every object they made, after all outlets are set.
    virtual void awakeFromNib() {}

private:
    friend class NSNotificationCenter;
    // Set by NSNotificationCenter::addObserver; other objects pay nothing at destruction.
    std::atomic<bool> observesNotifications_{false};
};

// shared_ptr to an NSObject-derived object that is owned by a shared_ptr, or nullptr.
template <class T>
std::shared_ptr<T> sharedFrom(T* object) {
    if (!object) return nullptr;
    auto weak = object->weak_from_this();
    auto strong = weak.lock();
    return strong ? std::static_pointer_cast<T>(std::const_pointer_cast<NSObject>(strong)) : nullptr;
}
