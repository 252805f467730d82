#pragma once
// The global hot-key registry: system-wide hot keys of this process by virtual key code and modifier
// flags (the device-independent masks: shift 0x20000, control 0x40000, option 0x80000, command
// 0x100000, fn 0x800000). The action is sent to the target, with the object as its argument, on the
// main thread when the combination is released, whichever application is in front. A combination
// is held once: a second registration of it is refused. One registry per process, and it may be
// changed from inside its own actions. Main thread.
#include "platform/foundation/NSObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HotKeyCenter : public NSObject {
public:
    // The process's registry: creating one yields this instance.
    static std::shared_ptr<HotKeyCenter> sharedHotKeyCenter();

    struct HotKey {
        uint16_t keyCode = 0;
        uint32_t modifierFlags = 0;
        std::string action;
    };

    // The target is not retained; the object is. False when the combination is already held or the
    // machine refuses it.
    bool registerHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags, NSObject* target, std::string action,
                                   std::shared_ptr<NSObject> object = nullptr);
    void unregisterHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags);
    void unregisterAllHotKeys();
    bool hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint32_t modifierFlags) const;
    std::vector<HotKey> registeredHotKeys() const;

    // Only the device-independent bits of the flags count.
    static constexpr uint32_t kModifierFlagsMask = 0xFFFF0000;

    HotKeyCenter() = default;

private:
    struct Registration;
    bool keyEvent(uint16_t keyCode, uint32_t flags, bool pressed);

    std::vector<std::shared_ptr<Registration>> registrations_;
    bool listening_ = false;
};
