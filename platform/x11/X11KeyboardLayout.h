#pragma once
// One layout group of an X keymap as a keyboard layout's data: what a key position types with
// shift, the third level (option, where the layout has one; X11Keymap::levelThreeMask) and caps
// lock, worked out by xkbcommon from the keymap itself; dead keys give their accents. Keeps its
// keymap, so it answers for the map it was made from after the server's has changed.
#include "platform/carbon/TextInputBackend.h"

#include <xkbcommon/xkbcommon.h>

#include <string_view>

class X11KeyboardLayout final : public UCKeyboardLayout {
public:
    // levelThreeMask: the core modifier mask of the third level, 0 when option does not reach it.
    X11KeyboardLayout(xkb_keymap* keymap, xkb_layout_index_t layout, uint16_t levelThreeMask);
    ~X11KeyboardLayout() override;
    X11KeyboardLayout(const X11KeyboardLayout&) = delete;
    X11KeyboardLayout& operator=(const X11KeyboardLayout&) = delete;

    std::string characters(uint16_t virtualKeyCode, uint32_t modifierKeyState) const override;
    // The same for the key of an xkb key name ("AD01").
    std::string charactersOfKey(std::string_view keyName, uint32_t modifierKeyState) const;

private:
    xkb_keymap* keymap_;
    xkb_layout_index_t layout_;
    uint16_t levelThreeMask_;
};
