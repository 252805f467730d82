/*
 * Keeps the device's keys in step with the posted events through two records: the keys held down,
 * and the key pressed for each modifier flag. Presses and releases all pass through press(), which
 * updates the first record; followModifiers() maintains the second.
 */
#include "platform/linux/KeyInjector.h"

namespace {

constexpr uint8_t kAuxKeyDown = 0x0A;

}  // namespace

bool KeyInjector::press(Key key, bool down) {
    // The record changes even when the device refused the key, so releaseAll still tries to
    // release it.
    bool sent = send(key, down);
    if (down) held_.insert(key);
    else held_.erase(key);
    return sent;
}

void KeyInjector::releaseAll() {
    // Iterates over a copy because press() erases from held_.
    for (Key key : std::set(held_)) press(key, false);
    heldModifiers_.clear();
    flush();
}

IOReturn KeyInjector::post(const PostedHIDEvent& event) {
    IOReturn status = kIOReturnSuccess;
    switch (event.type) {
    case NX_KEYDOWN:
    case NX_KEYUP:
        status = postKey(event);
        break;
    case NX_FLAGSCHANGED:
        if (!followModifiers(event.flags, event.keyCode())) status = kIOReturnError;
        break;
    case NX_SYSDEFINED:
        status = postSpecialKey(event);
        break;
    default:
        break;  // null events move nothing on a keyboard
    }
    flush();  // typing reaches the focused application at once
    return status;
}

IOReturn KeyInjector::postKey(const PostedHIDEvent& event) {
    // Modifiers go first, so the key arrives with them already applied. Code 0 is no modifier's
    // right key, so missing modifiers are pressed on the left.
    bool sent = followModifiers(event.flags, 0);
    auto position = KeyPositions::ofVirtualKey(event.keyCode());
    Key key = position ? keyAt(*position) : 0;
    if (!key) return kIOReturnUnsupported;
    bool down = event.type == NX_KEYDOWN;
    if (down && held_.count(key)) sent = press(key, false) && sent;  // a repeat presses the key again
    sent = press(key, down) && sent;
    return sent ? kIOReturnSuccess : kIOReturnError;
}

IOReturn KeyInjector::postSpecialKey(const PostedHIDEvent& event) {
    if (event.subType() != NX_SUBTYPE_AUX_CONTROL_BUTTONS) return kIOReturnSuccess;  // the aux event carries eject too
    // Bits 16 to 23 hold the key type and bits 8 to 15 the state: 0x00100A00 is key type 0x10
    // going down.
    Key key = specialKey(uint8_t(event.data1() >> 16));
    if (!key) return kIOReturnUnsupported;
    bool down = uint8_t(event.data1() >> 8) == kAuxKeyDown;
    return press(key, down) ? kIOReturnSuccess : kIOReturnError;
}

bool KeyInjector::followModifiers(uint32_t flags, uint16_t changedKeyCode) {
    bool sent = true;
    for (const ModifierKeys& modifier : KeyPositions::modifiers()) {
        auto held = heldModifiers_.find(modifier.flag);
        bool wanted = flags & modifier.flag;
        if (wanted == (held != heldModifiers_.end())) continue;
        if (!wanted) {
            // Releases the recorded key, so the side pressed is the side released.
            sent = press(held->second, false) && sent;
            heldModifiers_.erase(held);
            continue;
        }
        Key key = modifierKey(modifier, changedKeyCode == modifier.rightCode);
        if (!key) continue;
        sent = press(key, true) && sent;
        heldModifiers_[modifier.flag] = key;
    }
    return sent;
}
