#pragma once
// Turns HID event posts into the presses and releases a hardware keyboard would make, for the
// injectors that type into a desktop (XTest, a uinput device): a key event presses or releases the
// key at its position; modifiers follow the event's flags (a modifier's key is held while its flag
// is on, the key code of a flags-changed event choosing the left or right key; fn has no key); a
// special-function key (brightness, media, volume, keyboard light, eject) presses its multimedia
// key on its auxiliary event; null events press nothing. Which key of the device stands for a
// position, a modifier or a special key, and how it is pressed, is each injector's own. Knows
// nothing of latches. Main thread only.
#include "platform/iokit/IOKitBackend.h"
#include "platform/linux/KeyPositions.h"

#include <map>
#include <set>

class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    IOReturn post(const PostedHIDEvent& event);
    // Releases every key this injector holds down.
    void releaseAll();

protected:
    using Key = uint16_t;  // a key of the device (an X keycode, an evdev code); 0 is none

    virtual Key keyAt(const KeyPosition& position) = 0;
    virtual Key modifierKey(const ModifierKeys& modifier, bool right) = 0;
    virtual Key specialKey(uint8_t keyType) = 0;
    // False when the device did not take it.
    virtual bool send(Key key, bool press) = 0;
    // After each post and after releasing everything.
    virtual void flush() {}

private:
    IOReturn postKey(const PostedHIDEvent& event);
    IOReturn postSpecialKey(const PostedHIDEvent& event);
    // Presses and releases modifier keys until the held ones are those of the flags.
    bool followModifiers(uint32_t flags, uint16_t changedKeyCode);
    bool press(Key key, bool down);

    std::set<Key> held_;
    std::map<uint32_t, Key> heldModifiers_;  // modifier flag -> the key pressed for it
};
