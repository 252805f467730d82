#pragma once
// The text input side of the live desktop: the keyboard layout is the running keymap's layout group
// that types now, named as the desktop configured it (_XKB_RULES_NAMES on the root: "de",
// "de(nodeadkeys)"; else the keymap's own name of the group), its keys read from the keymap. A new
// map, a layout switch or a renamed configuration is reported when it changes what the layout is
// called or what one of its typing keys types; a change elsewhere in the map (a spare keycode
// typing a character) is not. Main thread only.
#include "platform/carbon/TextInputBackend.h"
#include "platform/x11/X11Keymap.h"

#include <string>

class X11TextInput final : public TextInputBackend {
public:
    X11TextInput(X11Connection& connection, X11Keymap& keymap);
    // Asks for the atoms the text input reads, without waiting (see X11Connection::askForAtoms).
    static void askForAtoms(X11Connection& connection);

    KeyboardLayoutDescription currentKeyboardLayout() override { return current_; }
    void setKeyboardLayoutChangedHandler(LayoutChanged handler) override { changed_ = std::move(handler); }

private:
    // The layout that types now; `fingerprint`: what it is called and what its typing keys type at
    // each level.
    KeyboardLayoutDescription read(std::string* fingerprint);
    void refresh();

    X11Connection& x_;
    X11Keymap& keymap_;
    KeyboardLayoutDescription current_;
    std::string fingerprint_;
    LayoutChanged changed_;
};
