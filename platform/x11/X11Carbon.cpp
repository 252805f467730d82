/*
 * Follows the active window and turns key grabs on the root window into hot key reports. Both
 * arrive as X events in one handler: a property change leads to a new front pid, a key event is
 * matched against the registered combinations. Only virtual key codes and flags are stored;
 * keycodes and modifier masks are worked out from the current keymap at each use, which is why a
 * keymap change needs a regrab.
 */
#include "platform/x11/X11Carbon.h"

#include "platform/iokit/IOHIDSystem.h"
#include "platform/linux/KeyPositions.h"
#include "platform/linux/ProcFS.h"

#include "platform/x11/XcbXkb.h"

#include <cstdlib>

X11Carbon::X11Carbon(X11Connection& connection, X11Keymap& keymap) : x_(connection), keymap_(keymap) {
    // Selected before the active window is read, so a change falling between the two still arrives
    // as an event. The pid found here is not reported as a switch.
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    // A held hot key repeats its press only, so one hold is one press and one release.
    xcb_xkb_per_client_flags(x_.xcb(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    front_ = activeWindowPid();
    x_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
    keymap_.onChange([this] { regrabAll(); });
}

std::vector<ProcessDescription> X11Carbon::processes() { return ProcFS::processes(); }

std::optional<ProcessDescription> X11Carbon::process(int32_t pid) { return ProcFS::process(pid); }

std::optional<ProcessDescription> X11Carbon::frontProcess() { return ProcFS::process(front_); }

void X11Carbon::setFrontSwitchedHandler(FrontSwitched handler) { frontSwitched_ = std::move(handler); }

void X11Carbon::setHotKeyHandler(HotKeyEvent handler) { hotKeyEvent_ = std::move(handler); }

// Gives 0 when no window is active or the window carries no _NET_WM_PID; the event handler takes 0
// as no switch.
int32_t X11Carbon::activeWindowPid() {
    auto active = x_.cardinals(x_.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_NONE) return 0;
    auto pid = x_.cardinals(active[0], "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return pid.empty() ? 0 : int32_t(pid[0]);
}

uint16_t X11Carbon::lockModifiers() const {
    return uint16_t(XCB_MOD_MASK_LOCK | keymap_.modifierMaskOfKeysym("Num_Lock") | keymap_.modifierMaskOfKeysym("Scroll_Lock"));
}

// Nothing is returned when the key code has no known position or the keymap has no keycode there,
// so such a key cannot be registered.
std::optional<X11Carbon::Grab> X11Carbon::grabFor(uint16_t keyCode, uint32_t flags) const {
    auto position = KeyPositions::ofVirtualKey(keyCode);
    xcb_keycode_t keycode = position ? keymap_.keycodeOfName(position->name) : 0;
    if (!keycode) return std::nullopt;
    uint16_t modifiers = 0;
    if (flags & NX_SHIFTMASK) modifiers |= XCB_MOD_MASK_SHIFT;
    if (flags & NX_CONTROLMASK) modifiers |= XCB_MOD_MASK_CONTROL;
    // Alt and Super may sit on any modifier; when the keymap gives no mask, the customary Mod1 and
    // Mod4 stand in.
    auto maskOf = [&](const char* keysym, uint16_t usual) {
        uint16_t mask = keymap_.modifierMaskOfKeysym(keysym);
        return mask ? mask : usual;
    };
    if (flags & NX_ALTERNATEMASK) modifiers |= maskOf("Alt_L", XCB_MOD_MASK_1);
    if (flags & NX_COMMANDMASK) modifiers |= maskOf("Super_L", XCB_MOD_MASK_4);
    return Grab{keycode, modifiers};
}

// A grab matches the modifier state exactly, so without the lock combinations a hot key would go
// dead while Caps Lock is on.
bool X11Carbon::grab(const Grab& wanted) {
    uint16_t locks = lockModifiers();
    std::vector<uint16_t> combinations;
    // With Lock (2) and Num Lock on Mod2 (16), locks is 18 and the subsets are 18, 16, 2 and 0.
    // The exit comes after 0 is used, since 0 - 1 would wrap round to 18 again.
    for (uint16_t subset = locks;; subset = uint16_t((subset - 1) & locks)) {  // every subset of the locks
        combinations.push_back(uint16_t(wanted.modifiers | subset));
        if (subset == 0) break;
    }
    bool refused = false;
    for (uint16_t modifiers : combinations) {
        auto cookie = xcb_grab_key_checked(x_.xcb(), 0, x_.root(), modifiers, wanted.keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x_.xcb(), cookie)) {
            refused = true;  // BadAccess: another client holds it
            std::free(error);
        }
    }
    // All or nothing: a partly held set would answer in some lock states only. Ungrabbing a
    // combination this client does not hold has no effect.
    if (refused) ungrab(wanted);
    return !refused;
}

void X11Carbon::ungrab(const Grab& grabbed) {
    uint16_t locks = lockModifiers();
    for (uint16_t subset = locks;; subset = uint16_t((subset - 1) & locks)) {
        xcb_ungrab_key(x_.xcb(), grabbed.keycode, x_.root(), uint16_t(grabbed.modifiers | subset));
        if (subset == 0) break;
    }
}

// False for a combination already registered, whose grabs stay as they are. It is stored only
// after every grab succeeded.
bool X11Carbon::registerHotKey(uint16_t keyCode, uint32_t flags) {
    if (hotKeys_.count({keyCode, flags})) return false;
    auto wanted = grabFor(keyCode, flags);
    if (!wanted || !grab(*wanted)) return false;
    hotKeys_.insert({keyCode, flags});
    return true;
}

void X11Carbon::unregisterHotKey(uint16_t keyCode, uint32_t flags) {
    pressed_.erase({keyCode, flags});
    if (!hotKeys_.erase({keyCode, flags})) return;
    if (auto grabbed = grabFor(keyCode, flags)) ungrab(*grabbed);
}

void X11Carbon::regrabAll() {
    // The old keycodes are gone with the old map: let go of every key, then grab the positions anew.
    xcb_ungrab_key(x_.xcb(), XCB_GRAB_ANY, x_.root(), XCB_MOD_MASK_ANY);
    // A combination that cannot be grabbed now stays in the set, so the next keymap change tries
    // it again.
    for (const auto& [keyCode, flags] : hotKeys_)
        if (auto wanted = grabFor(keyCode, flags)) grab(*wanted);
}

void X11Carbon::handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client and is not part of the type.
    uint8_t type = event.response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window != x_.root() || property.atom != x_.atom("_NET_ACTIVE_WINDOW")) return;
        int32_t pid = activeWindowPid();
        // A move between two windows of one application ends here too.
        if (pid == 0 || pid == front_) return;
        front_ = pid;
        if (frontSwitched_) frontSwitched_(pid);
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (key.event != x_.root() || !hotKeyEvent_) return;
    bool press = type == XCB_KEY_PRESS;
    // Ctrl+Alt with Num Lock on Mod2 gives state 4 + 8 + 16 = 28; without the locks 12 is left,
    // which equals the grabbed modifiers. The 0xff drops the pointer button and keyboard group
    // bits above.
    uint16_t held = uint16_t(key.state & ~lockModifiers() & 0xff);
    for (const auto& combination : hotKeys_) {
        auto grabbed = grabFor(combination.first, combination.second);
        if (!grabbed || grabbed->keycode != key.detail) continue;
        // A release belongs to the press it ends, whatever modifiers were let go of first.
        if (press ? grabbed->modifiers != held : !pressed_.erase(combination)) continue;
        if (press) pressed_.insert(combination);
        hotKeyEvent_(combination.first, combination.second, press);
        // Leaving at once also keeps the loop from going on over hotKeys_ after the handler, which
        // may have changed it.
        return;
    }
}
