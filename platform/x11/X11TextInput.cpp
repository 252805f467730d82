/*
 * Turns the running keymap and the desktop's configured layout names into one description of the
 * keyboard layout that types now, and tells a handler when it changes. Keymap changes and root
 * property events both lead to refresh(), which reads everything again and compares a fingerprint
 * with the last one, so that several notices of one change call the handler once.
 */
#include "platform/x11/X11TextInput.h"

#include "platform/carbon/TextInputSources.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <sstream>
#include <vector>

namespace {

constexpr const char* kRulesNames = "_XKB_RULES_NAMES";

// Empty parts between separators are kept, so that an index still names its group: ",nodeadkeys"
// gives "" and "nodeadkeys".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The modifier states a key cap can show: plain, shift, option, shift-option.
constexpr uint32_t kLevels[] = {0, shiftKey >> 8, optionKey >> 8, (shiftKey | optionKey) >> 8};

}  // namespace

void X11TextInput::askForAtoms(X11Connection& connection) { connection.askForAtoms({kRulesNames}); }

X11TextInput::X11TextInput(X11Connection& connection, X11Keymap& keymap) : x_(connection), keymap_(keymap) {
    askForAtoms(x_);
    current_ = read(&fingerprint_);
    keymap_.onChange([this] { refresh(); });
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    x_.subscribe([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == x_.root() && property.atom == x_.atom(kRulesNames)) refresh();
    });
}

KeyboardLayoutDescription X11TextInput::read(std::string* fingerprint) {
    xkb_layout_index_t group = keymap_.layout();
    KeyboardLayoutDescription layout;
    if (const char* name = xkb_keymap_layout_get_name(keymap_.keymap(), group)) layout.localizedName = name;
    // rules, model, layouts, variants, options: the layouts and variants one per group, by commas.
    std::vector<std::string> names = split(x_.text(x_.root(), kRulesNames), '\0');
    std::vector<std::string> layouts = names.size() > 2 ? split(names[2], ',') : std::vector<std::string>{};
    std::vector<std::string> variants = names.size() > 3 ? split(names[3], ',') : std::vector<std::string>{};
    // For group 1, layouts "us,de" with variants ",nodeadkeys" give "de(nodeadkeys)". A group past
    // the end of the list, or an empty entry, falls back to the keymap's own name.
    if (group < layouts.size() && !layouts[group].empty()) {
        layout.identifier = layouts[group];
        if (group < variants.size() && !variants[group].empty()) layout.identifier += "(" + variants[group] + ")";
    } else {
        layout.identifier = layout.localizedName;
    }
    if (layout.localizedName.empty()) layout.localizedName = layout.identifier;
    auto keys = std::make_shared<const X11KeyboardLayout>(keymap_.keymap(), group, keymap_.levelThreeMask());
    *fingerprint = layout.identifier + '\0' + layout.localizedName + '\0';
    // The zero byte after each text keeps neighbours apart: without it "a" then "bc" would equal
    // "ab" then "c".
    for (const std::string& name : X11Keymap::typingKeyNames())
        for (uint32_t level : kLevels) *fingerprint += keys->charactersOfKey(name, level) + '\0';
    layout.layout = std::move(keys);
    return layout;
}

void X11TextInput::refresh() {
    std::string fingerprint;
    // Stored even when nothing is reported, since the fingerprint covers only names and typing
    // keys and the rest of the map may differ.
    current_ = read(&fingerprint);
    if (fingerprint == fingerprint_) return;
    fingerprint_ = std::move(fingerprint);
    if (changed_) changed_();
}
