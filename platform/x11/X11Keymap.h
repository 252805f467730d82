#pragma once
// The running X server's keyboard map, through xkbcommon: the X keycode of a key position (an xkb
// key name), of a keysym, and the modifier masks. It follows the server: a new keyboard or a
// changed map (setxkbmap) reloads it, and tells the listeners, as it does when another layout
// group of the map becomes the one that types (a layout switch). Main thread only.
#include "platform/x11/X11Connection.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class X11Keymap {
public:
    // nullptr with the reason when the server has no usable keyboard extension.
    static std::unique_ptr<X11Keymap> open(X11Connection& connection, std::string* error);
    ~X11Keymap();

    // 0 when the keymap has no such key.
    xcb_keycode_t keycodeOfName(std::string_view keyName) const;
    // The first keycode whose first level gives the keysym; 0 when none does.
    xcb_keycode_t keycodeOfKeysym(std::string_view keysymName) const;
    // The core modifier mask (Shift, Lock, Control, Mod1..Mod5) that the key of the keysym sets
    // ("Num_Lock" is Mod2 on most maps, "Super_L" Mod4); 0 when no modifier holds it.
    uint16_t modifierMaskOfKeysym(std::string_view keysymName) const;

    xkb_keymap* keymap() const { return keymap_; }
    // The layout group that types now.
    xkb_layout_index_t layout() const;
    // The core modifier mask of the third level (ISO_Level3_Shift, AltGr) when the layout that types
    // now has characters there on the keys that type text; else 0 (a two-level layout such as us).
    uint16_t levelThreeMask() const;
    // The xkb names of the keys that type text on the panel's keyboard: the number row, the three
    // letter rows (the ANSI block, backslash included).
    static const std::vector<std::string>& typingKeyNames();

    // Called after every reload and every switch of the layout group.
    void onChange(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

private:
    X11Keymap(X11Connection& connection, xkb_context* context, int32_t device, uint8_t eventBase);
    bool reload();
    void handle(const xcb_generic_event_t& event);
    void changed();

    X11Connection& connection_;
    xkb_context* context_;
    int32_t device_;
    uint8_t eventBase_;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;  // only its layout group is kept current (StateNotify selects the group)
    std::vector<std::function<void()>> listeners_;
    std::vector<std::vector<xcb_keycode_t>> modifierKeys_;  // the core modifier map, by modifier
};
