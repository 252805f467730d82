#include "platform/x11/X11Keymap.h"

#include "platform/x11/XcbXkb.h"
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <string>

std::unique_ptr<X11Keymap> X11Keymap::open(X11Connection& connection, std::string* error) {
    uint8_t eventBase = 0;
    if (!xkb_x11_setup_xkb_extension(connection.xcb(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
        if (error) *error = "the X server has no keyboard extension (XKB)";
        return nullptr;
    }
    int32_t device = xkb_x11_get_core_keyboard_device_id(connection.xcb());
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (device < 0 || !context) {
        if (context) xkb_context_unref(context);
        if (error) *error = "the X server has no core keyboard";
        return nullptr;
    }
    std::unique_ptr<X11Keymap> keymap(new X11Keymap(connection, context, device, eventBase));
    if (!keymap->reload()) {
        if (error) *error = "the X server's keymap cannot be read";
        return nullptr;
    }
    // Follow the server: a new keyboard, a changed map, a changed state (the layout group).
    constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(connection.xcb(), uint16_t(device), events, 0, events, mapParts, mapParts, nullptr);
    X11Keymap* self = keymap.get();
    connection.subscribe([self](const xcb_generic_event_t& event) { self->handle(event); });
    return keymap;
}

X11Keymap::X11Keymap(X11Connection& connection, xkb_context* context, int32_t device, uint8_t eventBase)
    : connection_(connection), context_(context), device_(device), eventBase_(eventBase) {}

X11Keymap::~X11Keymap() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

bool X11Keymap::reload() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_.xcb(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, connection_.xcb(), device_);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;

    modifierKeys_.assign(8, {});
    auto cookie = xcb_get_modifier_mapping(connection_.xcb());
    if (auto* reply = xcb_get_modifier_mapping_reply(connection_.xcb(), cookie, nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < reply->keycodes_per_modifier; ++i)
                if (xcb_keycode_t code = codes[mod * reply->keycodes_per_modifier + i]) modifierKeys_[size_t(mod)].push_back(code);
        std::free(reply);
    }
    return true;
}

void X11Keymap::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != eventBase_) return;
    uint8_t xkbType = reinterpret_cast<const uint8_t*>(&event)[1];
    if (xkbType == XCB_XKB_STATE_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        xkb_state_update_mask(state_, notify.baseMods, notify.latchedMods, notify.lockedMods, notify.baseGroup,
                              notify.latchedGroup, notify.lockedGroup);
        return;
    }
    if (xkbType != XCB_XKB_NEW_KEYBOARD_NOTIFY && xkbType != XCB_XKB_MAP_NOTIFY) return;
    if (!reload()) return;
    for (const auto& listener : listeners_) listener();
}

xcb_keycode_t X11Keymap::keycodeOfName(std::string_view keyName) const {
    xkb_keycode_t code = xkb_keymap_key_by_name(keymap_, std::string(keyName).c_str());
    return code == XKB_KEYCODE_INVALID || code > 255 ? 0 : xcb_keycode_t(code);
}

xcb_keycode_t X11Keymap::keycodeOfKeysym(std::string_view keysymName) const {
    xkb_keysym_t wanted = xkb_keysym_from_name(std::string(keysymName).c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol) return 0;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_) && code <= 255; ++code) {
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == wanted) return xcb_keycode_t(code);
    }
    return 0;
}

uint16_t X11Keymap::modifierMaskOfKeysym(std::string_view keysymName) const {
    xcb_keycode_t code = keycodeOfKeysym(keysymName);
    if (!code) return 0;
    for (size_t mod = 0; mod < modifierKeys_.size(); ++mod)
        for (xcb_keycode_t held : modifierKeys_[mod])
            if (held == code) return uint16_t(1u << mod);
    return 0;
}
