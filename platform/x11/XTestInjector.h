#pragma once
// Puts HID events into the X server's input as the keyboard would, through XTest: a key event
// presses or releases the key at its position in the running keymap (so the user's layout decides
// what it types); modifiers follow the event's flags (Shift, Control, Alt, Super pressed and
// released as keys; fn is not an X modifier); special-function keys (brightness, media, volume,
// keyboard light, eject) press their XF86 keys when the keymap has them, else are dropped with one
// log line per kind. Knows nothing of latches. Every key it holds is released when asked and when
// the process ends. Main thread only.
#include "platform/iokit/IOKitBackend.h"
#include "platform/x11/X11Keymap.h"

#include <map>
#include <set>

class XTestInjector {
public:
    // nullptr with the reason when the server has no XTest.
    static std::unique_ptr<XTestInjector> open(X11Connection& connection, X11Keymap& keymap, std::string* error);
    ~XTestInjector();

    IOReturn post(const PostedHIDEvent& event);
    // Releases every key this process holds down on the server.
    void releaseAll();

private:
    XTestInjector(X11Connection& connection, X11Keymap& keymap);
    IOReturn postKey(const PostedHIDEvent& event);
    IOReturn postSpecialKey(const PostedHIDEvent& event);
    // Presses and releases modifier keys until the held ones are those of the flags; the key code
    // of a flags-changed event chooses the left or right key of the modifier it changes.
    void followModifiers(uint32_t flags, uint16_t changedKeyCode);
    void fake(xcb_keycode_t code, bool press);

    X11Connection& connection_;
    X11Keymap& keymap_;
    std::set<xcb_keycode_t> held_;
    std::map<uint32_t, xcb_keycode_t> heldModifiers_;  // modifier flag -> the key pressed for it
    std::set<uint8_t> reportedMissing_;
};
