#pragma once
// The process manager's and hot keys' side of the live desktop: processes from /proc, the front
// application from the window manager's _NET_ACTIVE_WINDOW (its _NET_WM_PID; the empty window a
// window manager sets between two switches is not a switch), and global hot keys grabbed on the
// root window for every combination of the lock modifiers (Caps, Num, Scroll Lock), at the key
// position of the virtual key code in the running keymap, grabbed again when the keymap changes.
// A combination another client has grabbed is refused. Reports arrive on the main run loop.
#include "platform/carbon/CarbonBackend.h"
#include "platform/x11/X11Keymap.h"

#include <set>
#include <utility>

class X11Carbon final : public CarbonBackend {
public:
    X11Carbon(X11Connection& connection, X11Keymap& keymap);

    std::vector<ProcessDescription> processes() override;
    std::optional<ProcessDescription> process(int32_t pid) override;
    std::optional<ProcessDescription> frontProcess() override;
    void setFrontSwitchedHandler(FrontSwitched handler) override;
    bool registerHotKey(uint16_t keyCode, uint32_t flags) override;
    void unregisterHotKey(uint16_t keyCode, uint32_t flags) override;
    void setHotKeyHandler(HotKeyEvent handler) override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    int32_t activeWindowPid();
    std::optional<Grab> grabFor(uint16_t keyCode, uint32_t flags) const;
    bool grab(const Grab& grab);
    void ungrab(const Grab& grab);
    uint16_t lockModifiers() const;
    void regrabAll();
    void handle(const xcb_generic_event_t& event);

    X11Connection& x_;
    X11Keymap& keymap_;
    FrontSwitched frontSwitched_;
    HotKeyEvent hotKeyEvent_;
    int32_t front_ = 0;
    std::set<std::pair<uint16_t, uint32_t>> hotKeys_;  // virtual key code, flags
    std::set<std::pair<uint16_t, uint32_t>> pressed_;  // those whose press was reported
};
