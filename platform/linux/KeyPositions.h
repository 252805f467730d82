#pragma once
// Where the keys of HID events sit on a physical keyboard, so that a desktop's own keymap decides
// what they type, as with a hardware keyboard: a virtual key code names a key position (an xkb key
// name such as "AC01" for the A key, and its evdev code, which is the X keycode of the evdev
// keymaps minus 8); a special-function key type (NX_KEYTYPE_*) names the multimedia key that does
// the same (an XF86 keysym and its evdev code); a modifier flag names the modifier keys. Our data,
// the same on every desktop.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct KeyPosition {
    std::string_view name;  // xkb key name without brackets: "AC01"
    uint16_t evdevCode;     // KEY_A is 30
};

struct SpecialKey {
    std::string_view keysym;  // "XF86MonBrightnessDown"
    uint16_t evdevCode;       // KEY_BRIGHTNESSDOWN is 224
};

struct ModifierKeys {
    uint32_t flag;  // NX_*MASK as in HID event flags: shift 0x20000 ...
    std::string_view leftKeysym, rightKeysym;  // "Shift_L", "Shift_R"
    KeyPosition left, right;
    uint16_t leftCode, rightCode;  // virtual key codes of the left and right keys
};

namespace KeyPositions {

// The key at that virtual key code, or nullopt for a code with no key (fn).
std::optional<KeyPosition> ofVirtualKey(uint16_t virtualKeyCode);
// The multimedia key of a special-function key type, or nullopt.
std::optional<SpecialKey> ofSpecialKey(uint8_t keyType);
// Shift, control, option (Alt) and command (Super), in that order; fn has no key.
const std::vector<ModifierKeys>& modifiers();
// Every key position of the table (each once), for a device that declares its keys.
std::vector<KeyPosition> all();
// Every special-function key of the table, likewise.
std::vector<SpecialKey> allSpecialKeys();

}  // namespace KeyPositions
