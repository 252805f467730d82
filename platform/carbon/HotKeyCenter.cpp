/*
 * Keeps this process's hot keys in step with the backend and turns their key events into actions
 * sent to targets. A registration is recorded only once the backend has accepted the combination,
 * and the first attempt also installs the one handler through which key events come back. Such an
 * event is matched by key code and masked flags: a press is merely claimed, and the release sends
 * the action. Registrations are shared, so one in use outlives its removal from the list.
 */
#include "platform/carbon/HotKeyCenter.h"

#include "platform/carbon/CarbonBackend.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

struct HotKeyCenter::Registration {
    uint16_t keyCode;
    uint32_t flags;
    NSObject* target;                    // identity
    std::weak_ptr<NSObject> weakTarget;  // set when the target is owned by a shared_ptr
    // Tells a target that was never held by a shared_ptr from one that was and has since been
    // destroyed; weakTarget is expired in both cases.
    bool owned;
    std::string action;
    std::shared_ptr<NSObject> object;
};

std::shared_ptr<HotKeyCenter> HotKeyCenter::sharedHotKeyCenter() {
    static auto* center = new std::shared_ptr<HotKeyCenter>(std::make_shared<HotKeyCenter>());
    return *center;
}

bool HotKeyCenter::registerHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags, NSObject* target,
                                             std::string action, std::shared_ptr<NSObject> object) {
    // Drops the low 16 bits, so 0x100108 and 0x100000 are the same combination here and in every
    // comparison below.
    modifierFlags &= kModifierFlagsMask;
    if (!target || action.empty() || hasRegisteredHotKeyWithKeyCode(keyCode, modifierFlags)) return false;
    CarbonBackend& backend = CarbonBackend::current();
    if (!listening_) {
        listening_ = true;
        // Weak, so the handler stored in the backend does not keep the registry alive; once the
        // registry is gone it answers false.
        std::weak_ptr<NSObject> self = weak_from_this();
        backend.setHotKeyHandler([self](uint16_t code, uint32_t flags, bool pressed) {
            auto center = std::static_pointer_cast<HotKeyCenter>(self.lock());
            return center && center->keyEvent(code, flags, pressed);
        });
    }
    if (!backend.registerHotKey(keyCode, modifierFlags)) return false;
    auto weak = target->weak_from_this();
    registrations_.push_back(std::make_shared<Registration>(
        Registration{keyCode, modifierFlags, target, weak, !weak.expired(), std::move(action), std::move(object)}));
    return true;
}

void HotKeyCenter::unregisterHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags) {
    modifierFlags &= kModifierFlagsMask;
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) {
        return r->keyCode == keyCode && r->flags == modifierFlags;
    });
    if (it == registrations_.end()) return;
    registrations_.erase(it);
    CarbonBackend::current().unregisterHotKey(keyCode, modifierFlags);
}

void HotKeyCenter::unregisterAllHotKeys() {
    // The list is emptied before the backend is called, and the loop walks a local copy that
    // changes to registrations_ cannot disturb.
    auto all = std::move(registrations_);
    registrations_.clear();
    for (const auto& r : all) CarbonBackend::current().unregisterHotKey(r->keyCode, r->flags);
}

bool HotKeyCenter::hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags) const {
    modifierFlags &= kModifierFlagsMask;
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const auto& r) { return r->keyCode == keyCode && r->flags == modifierFlags; });
}

std::vector<HotKeyCenter::HotKey> HotKeyCenter::registeredHotKeys() const {
    std::vector<HotKey> out;
    for (const auto& r : registrations_) out.push_back({r->keyCode, r->flags, r->action});
    return out;
}

bool HotKeyCenter::keyEvent(uint16_t keyCode, uint32_t flags, bool pressed) {
    flags &= kModifierFlagsMask;
    // Held by its own reference: the action may unregister (and register again) every hot key.
    std::shared_ptr<Registration> registration;
    for (const auto& r : registrations_)
        if (r->keyCode == keyCode && r->flags == flags) registration = r;
    // False tells the backend that no registration took the event.
    if (!registration) return false;
    // The press is claimed without sending anything, so holding the keys down does not run the
    // action.
    if (pressed) return true;
    // Captures the registration by shared_ptr because the call may run later on the main loop,
    // when the list may have changed.
    auto send = [registration] {
        std::shared_ptr<NSObject> keepAlive;
        NSObject* target = registration->target;
        // A target owned by a shared_ptr is locked for the whole call and skipped if already
        // destroyed. Any other target is used by its plain pointer, so its owner must keep it
        // alive for as long as the action can still be sent.
        if (registration->owned) {
            keepAlive = registration->weakTarget.lock();
            if (!keepAlive) return;  // the target is gone
            target = keepAlive.get();
        }
        target->performSelector(registration->action, registration->object.get());
    };
    if (RunLoop::isMainThread())
        send();
    else
        RunLoop::main().perform(send);
    return true;
}
