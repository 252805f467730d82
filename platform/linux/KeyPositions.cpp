/*
 * Holds the fixed tables that translate virtual key codes and special key types into keys of a
 * Linux desktop, each given by a name and a number. The lookups scan a table from the start and
 * return nullopt for a code it lacks. The listing functions copy out the same tables, so a row
 * added to one serves both lookup and listing.
 */
#include "platform/linux/KeyPositions.h"

#include "platform/iokit/IOHIDSystem.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Virtual key codes of the ANSI layout and the positions they stand for.
constexpr std::pair<uint16_t, KeyPosition> kKeys[] = {
    {0x00, {"AC01", 30}},  {0x01, {"AC02", 31}},  {0x02, {"AC03", 32}},  {0x03, {"AC04", 33}},
    {0x04, {"AC06", 35}},  {0x05, {"AC05", 34}},  {0x06, {"AB01", 44}},  {0x07, {"AB02", 45}},
    {0x08, {"AB03", 46}},  {0x09, {"AB04", 47}},  {0x0A, {"LSGT", 86}},  {0x0B, {"AB05", 48}},
    {0x0C, {"AD01", 16}},  {0x0D, {"AD02", 17}},  {0x0E, {"AD03", 18}},  {0x0F, {"AD04", 19}},
    {0x10, {"AD06", 21}},  {0x11, {"AD05", 20}},  {0x12, {"AE01", 2}},   {0x13, {"AE02", 3}},
    {0x14, {"AE03", 4}},   {0x15, {"AE04", 5}},   {0x16, {"AE06", 7}},   {0x17, {"AE05", 6}},
    {0x18, {"AE12", 13}},  {0x19, {"AE09", 10}},  {0x1A, {"AE07", 8}},   {0x1B, {"AE11", 12}},
    {0x1C, {"AE08", 9}},   {0x1D, {"AE10", 11}},  {0x1E, {"AD12", 27}},  {0x1F, {"AD09", 24}},
    {0x20, {"AD07", 22}},  {0x21, {"AD11", 26}},  {0x22, {"AD08", 23}},  {0x23, {"AD10", 25}},
    {0x24, {"RTRN", 28}},  {0x25, {"AC09", 38}},  {0x26, {"AC07", 36}},  {0x27, {"AC11", 40}},
    {0x28, {"AC08", 37}},  {0x29, {"AC10", 39}},  {0x2A, {"BKSL", 43}},  {0x2B, {"AB08", 51}},
    {0x2C, {"AB10", 53}},  {0x2D, {"AB06", 49}},  {0x2E, {"AB07", 50}},  {0x2F, {"AB09", 52}},
    {0x30, {"TAB", 15}},   {0x31, {"SPCE", 57}},  {0x32, {"TLDE", 41}},  {0x33, {"BKSP", 14}},
    {0x35, {"ESC", 1}},    {0x36, {"RWIN", 126}}, {0x37, {"LWIN", 125}}, {0x38, {"LFSH", 42}},
    {0x39, {"CAPS", 58}},  {0x3A, {"LALT", 56}},  {0x3B, {"LCTL", 29}},  {0x3C, {"RTSH", 54}},
    {0x3D, {"RALT", 100}}, {0x3E, {"RCTL", 97}},  {0x40, {"FK17", 187}}, {0x41, {"KPDL", 83}},
    {0x43, {"KPMU", 55}},  {0x45, {"KPAD", 78}},  {0x47, {"NMLK", 69}},  {0x48, {"VOL+", 115}},
    {0x49, {"VOL-", 114}}, {0x4A, {"MUTE", 113}}, {0x4B, {"KPDV", 98}},  {0x4C, {"KPEN", 96}},
    {0x4E, {"KPSU", 74}},  {0x4F, {"FK18", 188}}, {0x50, {"FK19", 189}}, {0x51, {"KPEQ", 117}},
    {0x52, {"KP0", 82}},   {0x53, {"KP1", 79}},   {0x54, {"KP2", 80}},   {0x55, {"KP3", 81}},
    {0x56, {"KP4", 75}},   {0x57, {"KP5", 76}},   {0x58, {"KP6", 77}},   {0x59, {"KP7", 71}},
    {0x5A, {"FK20", 190}}, {0x5B, {"KP8", 72}},   {0x5C, {"KP9", 73}},   {0x60, {"FK05", 63}},
    {0x61, {"FK06", 64}},  {0x62, {"FK07", 65}},  {0x63, {"FK03", 61}},  {0x64, {"FK08", 66}},
    {0x65, {"FK09", 67}},  {0x67, {"FK11", 87}},  {0x69, {"FK13", 183}}, {0x6A, {"FK16", 186}},
    {0x6B, {"FK14", 184}}, {0x6D, {"FK10", 68}},  {0x6F, {"FK12", 88}},  {0x71, {"FK15", 185}},
    {0x72, {"INS", 110}},  {0x73, {"HOME", 102}}, {0x74, {"PGUP", 104}}, {0x75, {"DELE", 111}},
    {0x76, {"FK04", 62}},  {0x77, {"END", 107}},  {0x78, {"FK02", 60}},  {0x79, {"PGDN", 109}},
    {0x7A, {"FK01", 59}},  {0x7B, {"LEFT", 105}}, {0x7C, {"RGHT", 106}}, {0x7D, {"DOWN", 108}},
    {0x7E, {"UP", 103}},
};

// Volume and mute also have rows in the table above under ordinary virtual key codes, with the
// same numbers 113 to 115. Keep the two in agreement.
constexpr std::pair<uint8_t, SpecialKey> kSpecialKeys[] = {
    {NX_KEYTYPE_SOUND_UP, {"XF86AudioRaiseVolume", 115}},
    {NX_KEYTYPE_SOUND_DOWN, {"XF86AudioLowerVolume", 114}},
    {NX_KEYTYPE_BRIGHTNESS_UP, {"XF86MonBrightnessUp", 225}},
    {NX_KEYTYPE_BRIGHTNESS_DOWN, {"XF86MonBrightnessDown", 224}},
    {NX_KEYTYPE_MUTE, {"XF86AudioMute", 113}},
    {NX_KEYTYPE_EJECT, {"XF86Eject", 161}},
    {NX_KEYTYPE_PLAY, {"XF86AudioPlay", 164}},
    {NX_KEYTYPE_NEXT, {"XF86AudioNext", 163}},
    {NX_KEYTYPE_PREVIOUS, {"XF86AudioPrev", 165}},
    {NX_KEYTYPE_FAST, {"XF86AudioForward", 208}},
    {NX_KEYTYPE_REWIND, {"XF86AudioRewind", 168}},
    {NX_KEYTYPE_ILLUMINATION_UP, {"XF86KbdBrightnessUp", 230}},
    {NX_KEYTYPE_ILLUMINATION_DOWN, {"XF86KbdBrightnessDown", 229}},
    {NX_KEYTYPE_ILLUMINATION_TOGGLE, {"XF86KbdLightOnOff", 228}},
};

}  // namespace

// 0x00 gives the position "AC01" with number 30. The codes have gaps, 0x34 for one, and those give
// nullopt, which KeyInjector reports as unsupported.
std::optional<KeyPosition> KeyPositions::ofVirtualKey(uint16_t virtualKeyCode) {
    for (const auto& [code, position] : kKeys)
        if (code == virtualKeyCode) return position;
    return std::nullopt;
}

// NX_KEYTYPE_MUTE gives "XF86AudioMute" with number 113. The argument is a key type, not a virtual
// key code; the two ranges overlap, so a value passed to the wrong lookup can quietly find another
// key.
std::optional<SpecialKey> KeyPositions::ofSpecialKey(uint8_t keyType) {
    for (const auto& [type, key] : kSpecialKeys)
        if (type == keyType) return key;
    return std::nullopt;
}

// Built at the first call and kept for the life of the program, so the reference stays valid. The
// order of the rows is the order in which KeyInjector presses and releases modifiers.
const std::vector<ModifierKeys>& KeyPositions::modifiers() {
    // The last two numbers of a row are the virtual key codes of the left and right key, and must
    // agree with kKeys: 0x38 and 0x3C there are "LFSH" 42 and "RTSH" 54, as here. Caps lock has no
    // row, so its flag never presses a key.
    static const std::vector<ModifierKeys> keys{
        {NX_SHIFTMASK, "Shift_L", "Shift_R", {"LFSH", 42}, {"RTSH", 54}, 0x38, 0x3C},
        {NX_CONTROLMASK, "Control_L", "Control_R", {"LCTL", 29}, {"RCTL", 97}, 0x3B, 0x3E},
        {NX_ALTERNATEMASK, "Alt_L", "Alt_R", {"LALT", 56}, {"RALT", 100}, 0x3A, 0x3D},
        {NX_COMMANDMASK, "Super_L", "Super_R", {"LWIN", 125}, {"RWIN", 126}, 0x37, 0x36},
    };
    return keys;
}

// One position per row, in the order of the table, in a new vector at each call. The virtual key
// codes are dropped.
std::vector<KeyPosition> KeyPositions::all() {
    std::vector<KeyPosition> positions;
    for (const auto& [code, position] : kKeys) positions.push_back(position);
    return positions;
}

// The numbers 113 to 115 appear in this list and in that of all(), so code that joins the two must
// allow for duplicates.
std::vector<SpecialKey> KeyPositions::allSpecialKeys() {
    std::vector<SpecialKey> keys;
    for (const auto& [type, key] : kSpecialKeys) keys.push_back(key);
    return keys;
}
