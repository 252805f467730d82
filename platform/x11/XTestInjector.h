#pragma once
// Types HID events into the X server's input as the keyboard would, through XTest: keys by their
// position in the running keymap (so the user's layout decides what they type); modifiers as the
// keymap's own modifier keys (Shift, Control, Alt, Super; fn is not an X modifier); special-function
// keys (brightness, media, volume, keyboard light, eject) as their XF86 keys when the keymap has
// them, else dropped with one log line per kind. Every key it holds is released when asked and
// when the process ends. Main thread only.
#include "platform/linux/KeyInjector.h"
#include "platform/x11/X11Keymap.h"

#include <set>

class XTestInjector final : public KeyInjector {
public:
    // nullptr with the reason when the server has no XTest.
    static std::unique_ptr<XTestInjector> open(X11Connection& connection, X11Keymap& keymap, std::string* error);
    ~XTestInjector() override;

private:
    XTestInjector(X11Connection& connection, X11Keymap& keymap);
    Key keyAt(const KeyPosition& position) override;
    Key modifierKey(const ModifierKeys& modifier, bool right) override;
    Key specialKey(uint8_t keyType) override;
    bool send(Key key, bool press) override;
    void flush() override { connection_.flush(); }

    X11Connection& connection_;
    X11Keymap& keymap_;
    std::set<uint8_t> reportedMissing_;
};
