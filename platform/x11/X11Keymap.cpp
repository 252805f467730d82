/*
 * Loads the core keyboard's map and state from the server and answers lookups from that copy. open
 * checks the extension, makes the object, loads it once with reload and only then subscribes to
 * events. From there handle either updates the layout group in state_ or reloads everything, and
 * changed tells the listeners. The lookups use keymap_, state_ and modifierKeys_ without null
 * checks, which holds because open hands out no object whose first reload failed.
 */
#include "platform/x11/X11Keymap.h"

#include "platform/x11/XcbXkb.h"
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <string>

std::unique_ptr<X11Keymap> X11Keymap::open(X11Connection& connection, std::string* error) {
    xcb_connection_t* c = connection.xcb();
    // This reply belongs to xcb's own cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present) {
        if (error) *error = "the X server has no keyboard extension (XKB)";
        return nullptr;
    }
    // The extension's handshake and the core keyboard's id in one round trip: the server serves a
    // client's requests in order, so the second is answered once the first has opened the extension.
    auto use = xcb_xkb_use_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION);
    auto deviceInfo = xcb_xkb_get_device_info(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0);
    auto* used = xcb_xkb_use_extension_reply(c, use, nullptr);
    bool supported = used && used->supported;
    std::free(used);
    if (!supported) {
        // The second request is already on its way; without the discard its unread reply would
        // stay queued in the connection.
        xcb_discard_reply(c, deviceInfo.sequence);
        if (error) *error = "the X server has no keyboard extension (XKB)";
        return nullptr;
    }
    // -1 stands for no answer, as a real device id is not negative.
    int32_t device = -1;
    if (auto* info = xcb_xkb_get_device_info_reply(c, deviceInfo, nullptr)) {
        device = info->deviceID;
        std::free(info);
    }
    uint8_t eventBase = xkb->first_event;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (device < 0 || !context) {
        if (context) xkb_context_unref(context);
        if (error) *error = "the X server has no core keyboard";
        return nullptr;
    }
    // The object owns the context from here on, so the failure below needs no unref of its own;
    // the destructor does it.
    std::unique_ptr<X11Keymap> keymap(new X11Keymap(connection, context, device, eventBase));
    if (!keymap->reload()) {
        if (error) *error = "the X server's keymap cannot be read";
        return nullptr;
    }
    // Follow the server: a new keyboard, a changed map, a changed layout group. Of the state only
    // the group: a pointer button or a key changes the rest, and every tap on the panel would
    // otherwise bring the server's notes of it ahead of the button press, and after the key too.
    constexpr uint16_t whole = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr uint16_t events = whole | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectState = 0x3fff;  // every part of the state: those not named below are not selected
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                           XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // The state event is named in the affected events but not in the select-all argument, so its
    // choice comes from details; the new-keyboard and map events are selected whole.
    xcb_xkb_select_events_aux(connection.xcb(), uint16_t(device), events, 0, whole, mapParts, mapParts, &details);
    // Moving the unique_ptr to the caller leaves the object at the same address, so the plain
    // pointer stays good; the keymap must outlive the connection's event deliveries.
    X11Keymap* self = keymap.get();
    connection.subscribe([self](const xcb_generic_event_t& event) { self->handle(event); });
    return keymap;
}

X11Keymap::X11Keymap(X11Connection& connection, xkb_context* context, int32_t device, uint8_t eventBase)
    : connection_(connection), context_(context), device_(device), eventBase_(eventBase) {}

X11Keymap::~X11Keymap() {
    // state_ and keymap_ are still null when the first reload failed; context_ is set in any case,
    // since open checks it.
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// The new map and state are complete before the old ones are released, so a failed reload returns
// false and leaves the previous map in use.
bool X11Keymap::reload() {
    xcb_connection_t* c = connection_.xcb();
    // Asked for before the map, whose many requests take their round trips meanwhile.
    auto stateCookie = xcb_xkb_get_state(c, uint16_t(device_));
    auto modifierCookie = xcb_get_modifier_mapping(c);
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, c, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    auto* serverState = xcb_xkb_get_state_reply(c, stateCookie, nullptr);
    // A state needs both the compiled map and the server's reply, so a non-null state also proves
    // that serverState may be read below.
    xkb_state* state = keymap && serverState ? xkb_state_new(keymap) : nullptr;
    if (state)
        xkb_state_update_mask(state, serverState->baseMods, serverState->latchedMods, serverState->lockedMods,
                              serverState->baseGroup, serverState->latchedGroup, serverState->lockedGroup);
    std::free(serverState);
    if (!state) {
        xcb_discard_reply(c, modifierCookie.sequence);
        if (keymap) xkb_keymap_unref(keymap);
        return false;
    }
    if (state_) xkb_state_unref(state_);
    // This drops only the object's own reference. Code that keeps the pointer from keymap() across
    // a reload must hold its own, as X11KeyboardLayout does.
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;

    // The reply is eight rows of keycodes_per_modifier codes, with 0 for an unused slot: at two
    // per modifier, Control (row 2) sits at indexes 4 and 5. If the reply is missing, the eight
    // lists stay empty and the modifier lookups give 0, but the reload still counts as done.
    modifierKeys_.assign(8, {});
    if (auto* reply = xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < reply->keycodes_per_modifier; ++i)
                if (xcb_keycode_t code = codes[mod * reply->keycodes_per_modifier + i]) modifierKeys_[size_t(mod)].push_back(code);
        std::free(reply);
    }
    return true;
}

void X11Keymap::handle(const xcb_generic_event_t& event) {
    // The top bit only marks an event sent by another client. All XKB events share this one code,
    // and the second byte tells them apart.
    if ((event.response_type & 0x7f) != eventBase_) return;
    uint8_t xkbType = reinterpret_cast<const uint8_t*>(&event)[1];
    if (xkbType == XCB_XKB_STATE_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // The effective group is compared before and after, so a notice that leaves it as it was
        // does not reach the listeners.
        xkb_layout_index_t before = layout();
        xkb_state_update_mask(state_, notify.baseMods, notify.latchedMods, notify.lockedMods, notify.baseGroup,
                              notify.latchedGroup, notify.lockedGroup);
        if (layout() != before) changed();
        return;
    }
    if (xkbType != XCB_XKB_NEW_KEYBOARD_NOTIFY && xkbType != XCB_XKB_MAP_NOTIFY) return;
    // After a failed reload the old map still answers, so the listeners are not called.
    if (reload()) changed();
}

void X11Keymap::changed() {
    // A listener must not call onChange from here: growing the vector would invalidate this loop.
    for (const auto& listener : listeners_) listener();
}

xkb_layout_index_t X11Keymap::layout() const { return xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE); }

uint16_t X11Keymap::levelThreeMask() const {
    // The modifier alone is not enough, since a map can bind it while the current layout has two
    // levels; one typing key with more than two levels settles it.
    uint16_t mask = modifierMaskOfKeysym("ISO_Level3_Shift");
    if (!mask) return 0;
    for (const std::string& name : typingKeyNames()) {
        xkb_keycode_t code = xkb_keymap_key_by_name(keymap_, name.c_str());
        if (code != XKB_KEYCODE_INVALID && xkb_keymap_num_levels_for_key(keymap_, code, layout()) > 2) return mask;
    }
    return 0;
}

const std::vector<std::string>& X11Keymap::typingKeyNames() {
    // Built once and deliberately not destroyed, so the returned reference stays valid even during
    // program exit.
    static const std::vector<std::string>* names = [] {
        auto* list = new std::vector<std::string>{"TLDE", "BKSL"};
        auto row = [&](const char* prefix, int count) {
            // Numbers below 10 get a leading zero, as the xkb names have: AE01 to AE09, then AE10.
            for (int i = 1; i <= count; ++i) list->push_back(prefix + std::string(i < 10 ? "0" : "") + std::to_string(i));
        };
        row("AE", 12);
        row("AD", 12);
        row("AC", 11);
        row("AB", 10);
        return list;
    }();
    return *names;
}

xcb_keycode_t X11Keymap::keycodeOfName(std::string_view keyName) const {
    xkb_keycode_t code = xkb_keymap_key_by_name(keymap_, std::string(keyName).c_str());
    // Core X keycodes are eight bits wide; without the limit a code of 300 would be cut to 44, a
    // different key.
    return code == XKB_KEYCODE_INVALID || code > 255 ? 0 : xcb_keycode_t(code);
}

xcb_keycode_t X11Keymap::keycodeOfKeysym(std::string_view keysymName) const {
    xkb_keysym_t wanted = xkb_keysym_from_name(std::string(keysymName).c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol) return 0;
    // Codes are tried in rising order, so the lowest match wins. Only the first layout group and
    // its first level are searched, whichever group types now.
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
    // The list index is the modifier's bit number: a key found in list 4 (Mod2) gives 1 << 4,
    // which is 16.
    for (size_t mod = 0; mod < modifierKeys_.size(); ++mod)
        for (xcb_keycode_t held : modifierKeys_[mod])
            if (held == code) return uint16_t(1u << mod);
    return 0;
}
