#include "agent/keyboard/KeyMap.h"

#include "agent/hid/MyHIDDevice.h"
#include "platform/iokit/IOHIDSystem.h"

#include <array>

namespace {

constexpr KeyMapEntry key(uint16_t code) { return {KeyKind::Ordinary, code, kNoKeyType, 0}; }
constexpr KeyMapEntry special(uint8_t keyType, uint16_t fnCode) { return {KeyKind::TopRow, 0, keyType, fnCode}; }
// F3 and F4 post the F11 and F12 codes in special-function mode.
constexpr KeyMapEntry code(uint16_t plainCode, uint16_t fnCode) { return {KeyKind::TopRow, plainCode, kNoKeyType, fnCode}; }
constexpr KeyMapEntry eject() { return {KeyKind::Eject, 0, NX_KEYTYPE_EJECT, 0}; }
constexpr KeyMapEntry modifier() { return {KeyKind::Modifier, 0, kNoKeyType, 0}; }

// Indexed by tag. Codes are the virtual key codes of the ANSI layout.
constexpr std::array<KeyMapEntry, kLastTag + 1> kKeyMap{{
    key(53),                                  // 0 Escape
    special(NX_KEYTYPE_BRIGHTNESS_DOWN, 122),  // 1 F1
    special(NX_KEYTYPE_BRIGHTNESS_UP, 120),    // 2 F2
    code(103, 99),                            // 3 F3
    code(111, 118),                           // 4 F4
    special(NX_KEYTYPE_ILLUMINATION_DOWN, 96),  // 5 F5
    special(NX_KEYTYPE_ILLUMINATION_UP, 97),    // 6 F6
    special(NX_KEYTYPE_PREVIOUS, 98),         // 7 F7
    special(NX_KEYTYPE_PLAY, 100),            // 8 F8
    special(NX_KEYTYPE_NEXT, 101),            // 9 F9
    special(NX_KEYTYPE_MUTE, 109),            // 10 F10
    special(NX_KEYTYPE_SOUND_DOWN, 103),      // 11 F11
    special(NX_KEYTYPE_SOUND_UP, 111),        // 12 F12
    eject(),                                  // 13 Eject
    key(50), key(18), key(19), key(20), key(21), key(23), key(22),  // 14-20 ` 1 2 3 4 5 6
    key(26), key(28), key(25), key(29), key(27), key(24),           // 21-26 7 8 9 0 - =
    key(51), key(48),                                               // 27 Delete, 28 Tab
    key(12), key(13), key(14), key(15), key(17), key(16), key(32),  // 29-35 Q W E R T Y U
    key(34), key(31), key(35), key(33), key(30), key(42),           // 36-41 I O P [ ] backslash
    modifier(),                                                     // 42 caps lock
    key(0), key(1), key(2), key(3), key(5), key(4), key(38),        // 43-49 A S D F G H J
    key(40), key(37), key(41), key(39), key(36),                    // 50-54 K L ; ' Return
    modifier(),                                                     // 55 shift
    key(6), key(7), key(8), key(9), key(11), key(45), key(46),      // 56-62 Z X C V B N M
    key(43), key(47), key(44),                                      // 63-65 , . /
    modifier(), modifier(), modifier(), modifier(), modifier(),     // 66 shift, 67 fn, 68 control,
                                                                    // 69 option, 70 command
    key(49),                                                        // 71 Space
    modifier(), modifier(),                                         // 72 command, 73 option
    key(123), key(125), key(124), key(126),                         // 74-77 left down right up
}};

constexpr ModifierKey kModifierKeys[] = {
    {kCapsLockTag, {kRightShiftTag, kShiftTag}, false, &MyHIDDevice::setShiftState},
    {kShiftTag, {kRightShiftTag, kNoTag}, true, &MyHIDDevice::setShiftState},
    {kRightShiftTag, {kShiftTag, kNoTag}, true, &MyHIDDevice::setShiftState},
    {kFnTag, {kNoTag, kNoTag}, false, &MyHIDDevice::setFnState},
    {68, {kNoTag, kNoTag}, false, &MyHIDDevice::setCtrlState},
    {69, {73, kNoTag}, false, &MyHIDDevice::setAltState},
    {73, {69, kNoTag}, false, &MyHIDDevice::setAltState},
    {70, {72, kNoTag}, false, &MyHIDDevice::setCmdState},
    {72, {70, kNoTag}, false, &MyHIDDevice::setCmdState},
};

}  // namespace

const KeyMapEntry* keyMapEntry(long tag) {
    if (static_cast<unsigned long>(tag) > static_cast<unsigned long>(kLastTag)) return nullptr;
    return &kKeyMap[static_cast<size_t>(tag)];
}

const ModifierKey* modifierKey(long tag) {
    for (const auto& modifier : kModifierKeys)
        if (modifier.tag == tag) return &modifier;
    return nullptr;
}
