#pragma once
// Types characters that no key of the running keymap need have: each goes through a spare keycode
// (one the keymap leaves without symbols), mapped to the character's keysym for its keystroke
// (ChangeKeyboardMapping) and emptied again kRestoreDelaySeconds after the last text, once the
// clients have read the map that typed it, and when the process ends; so when typing is done the
// user's keymap is as it was. The reloads the server's map notices cause move no key position, hot
// key or held key. Keystrokes go through XTest, whichever injector types the keys; a server without
// it answers kIOReturnUnsupported (one log line). Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/x11/X11Keymap.h"

#include <map>
#include <string>

class XTestTextTyper {
public:
    XTestTextTyper(X11Connection& connection, X11Keymap& keymap);
    ~XTestTextTyper();
    XTestTextTyper(const XTestTextTyper&) = delete;
    XTestTextTyper& operator=(const XTestTextTyper&) = delete;

    // kIOReturnSuccess; kIOReturnBadArgument for text that is not UTF-8; kIOReturnNoResources when
    // the keymap has no spare keycode left for a character (the characters before it are typed).
    IOReturn type(const std::string& text);
    // Empties every spare keycode this typer mapped, now.
    void restore();

    static constexpr double kRestoreDelaySeconds = 2.0;

private:
    xcb_keycode_t keycodeFor(xkb_keysym_t keysym);

    X11Connection& connection_;
    X11Keymap& keymap_;
    bool hasXTest_ = false;
    bool toldNoXTest_ = false;
    std::map<xkb_keysym_t, xcb_keycode_t> mapped_;
    RunLoop::TimerId restoreTimer_ = 0;
};
