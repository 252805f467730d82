#include "platform/x11/X11KeyboardLayout.h"

#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/linux/KeyPositions.h"

#include <xcb/xproto.h>

#include <string>

namespace {

// Dead keys type nothing by themselves; their caps show the accent they put on the next letter.
struct DeadKey {
    xkb_keysym_t keysym;
    const char* accent;
};
constexpr DeadKey kDeadKeys[] = {
    {XKB_KEY_dead_grave, "`"},        {XKB_KEY_dead_acute, "´"},       {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},        {XKB_KEY_dead_macron, "¯"},      {XKB_KEY_dead_breve, "˘"},
    {XKB_KEY_dead_abovedot, "˙"},     {XKB_KEY_dead_diaeresis, "¨"},   {XKB_KEY_dead_abovering, "˚"},
    {XKB_KEY_dead_doubleacute, "˝"},  {XKB_KEY_dead_caron, "ˇ"},       {XKB_KEY_dead_cedilla, "¸"},
    {XKB_KEY_dead_ogonek, "˛"},       {XKB_KEY_dead_iota, "ͺ"},        {XKB_KEY_dead_stroke, "/"},
    {XKB_KEY_dead_belowcomma, ","},   {XKB_KEY_dead_belowring, "˳"},   {XKB_KEY_dead_currency, "¤"},
    // Accents without a character of their own: on a dotted circle.
    {XKB_KEY_dead_belowdot, "◌̣"},     {XKB_KEY_dead_hook, "◌̉"},        {XKB_KEY_dead_horn, "◌̛"},
    {XKB_KEY_dead_doublegrave, "◌̏"},  {XKB_KEY_dead_belowbreve, "◌̮"},  {XKB_KEY_dead_invertedbreve, "◌̑"},
};

// What a keysym shows on a key cap: its character, a dead key's accent; empty for none.
std::string keyCapText(xkb_keysym_t keysym) {
    for (const DeadKey& dead : kDeadKeys)
        if (dead.keysym == keysym) return dead.accent;
    char32_t scalar = xkb_keysym_to_utf32(keysym);
    // Control characters are keys' work (return, tab), not text.
    if (scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0)) return {};
    return utf8Encoded(scalar);
}

}  // namespace

X11KeyboardLayout::X11KeyboardLayout(xkb_keymap* keymap, xkb_layout_index_t layout, uint16_t levelThreeMask)
    : keymap_(xkb_keymap_ref(keymap)), layout_(layout), levelThreeMask_(levelThreeMask) {}

X11KeyboardLayout::~X11KeyboardLayout() { xkb_keymap_unref(keymap_); }

std::string X11KeyboardLayout::characters(uint16_t virtualKeyCode, uint32_t modifierKeyState) const {
    auto position = KeyPositions::ofVirtualKey(virtualKeyCode);
    return position ? charactersOfKey(position->name, modifierKeyState) : std::string();
}

std::string X11KeyboardLayout::charactersOfKey(std::string_view keyName, uint32_t modifierKeyState) const {
    xkb_keycode_t code = xkb_keymap_key_by_name(keymap_, std::string(keyName).c_str());
    if (code == XKB_KEYCODE_INVALID) return {};
    // The core masks are xkb's first eight modifiers, in their order.
    uint32_t depressed = 0, locked = 0;
    if (modifierKeyState & (shiftKey >> 8)) depressed |= XCB_MOD_MASK_SHIFT;
    if (modifierKeyState & (optionKey >> 8)) depressed |= levelThreeMask_;
    if (modifierKeyState & (alphaLock >> 8)) locked |= XCB_MOD_MASK_LOCK;
    xkb_state* state = xkb_state_new(keymap_);
    if (!state) return {};
    xkb_state_update_mask(state, depressed, 0, locked, 0, 0, layout_);
    std::string text = keyCapText(xkb_state_key_get_one_sym(state, code));
    xkb_state_unref(state);
    return text;
}
