#pragma once
// The key map of the on-screen keyboard as data: what each button tag (0 to 77) posts, with and
// without the fn latch, and what each modifier key latches. QV_KeyboardViewController carries it out.
#include <cstdint>

class MyHIDDevice;

enum class KeyKind : uint8_t {
    Ordinary,  // always the same key code, whatever the latches
    TopRow,    // a special function, or an F-key code while fn is latched
    Eject,     // the eject key type; nothing while fn is latched
    Modifier,  // a latch (ModifierKey)
};

inline constexpr long kEscapeTag = 0;
inline constexpr long kBrightnessDownTag = 1;
inline constexpr long kCapsLockTag = 42;
inline constexpr long kShiftTag = 55;
inline constexpr long kRightShiftTag = 66;
inline constexpr long kFnTag = 67;
inline constexpr long kLastTag = 77;

inline constexpr int16_t kNoKeyType = -1;
inline constexpr long kNoTag = -1;

struct KeyMapEntry {
    KeyKind kind;
    // Ordinary: the code posted. TopRow: the code posted without fn when there is no key type.
    uint16_t keyCode;
    // TopRow and Eject without fn: the NX_KEYTYPE_* posted as a system-defined event, or kNoKeyType.
    int16_t keyType;
    // TopRow with fn: the F-key code posted.
    uint16_t fnKeyCode;
};

// The entry of a tag, or nullptr outside 0 to 77.
const KeyMapEntry* keyMapEntry(long tag);

// A modifier key: the buttons that follow the tapped one and the latch of the HID poster it sets.
struct ModifierKey {
    long tag;
    long followers[2];  // tags set to the tapped button's new state; kNoTag where unused
    bool releasesCapsLock;  // the shift keys: a tap turns caps lock off first
    void (MyHIDDevice::*latch)(bool on);
};

// The modifier key of a tag, or nullptr for a tag that is no modifier.
const ModifierKey* modifierKey(long tag);
