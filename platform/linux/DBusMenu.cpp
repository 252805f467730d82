/*
 * Serves the tray's menu calls from a tree of nodes keyed by id, built in one go from the status
 * bar's entries. update() swaps in a new tree, and announce() compares it with the old one to pick
 * the signal. The vtable routes method calls to handlers, which read their arguments in signature
 * order, look ids up in the current tree and append the reply. Clicks, openings and closings are
 * queued on the run loop, not run inside the handler. Message code hands a status along: once it
 * is negative, later appends are skipped and that error is returned.
 */
#include "platform/linux/DBusMenu.h"

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/linux/MainLoopBus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int32_t kRoot = 0;

// dbusmenu reads an underscore as the mark of a mnemonic; a title's own underscores are doubled.
std::string labelOf(const std::string& title) {
    // "a_b" becomes "a__b", which the tray draws as "a_b" again.
    std::string label;
    for (char c : title) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

// One key combination, modifiers first in the order of the table and the key itself last: "q" with
// the Command and Shift masks gives {"Shift", "Super", "q"}.
std::vector<std::string> shortcutOf(const StatusMenuEntry& entry) {
    std::vector<std::string> keys;
    const std::pair<unsigned long, const char*> modifiers[] = {
        {NSControlKeyMask, "Control"}, {NSAlternateKeyMask, "Alt"}, {NSShiftKeyMask, "Shift"}, {NSCommandKeyMask, "Super"}};
    for (const auto& [mask, name] : modifiers)
        if (entry.keyEquivalentModifierMask & mask) keys.push_back(name);
    keys.push_back(entry.keyEquivalent);
    return keys;
}

// What the tray shows of an entry. Hidden entries never reach the snapshot, so every entry is
// visible. A check mark shows only while the entry is checked, as the status menu draws it.
DBusMenu::Properties propertiesOf(const StatusMenuEntry& entry) {
    // A separator carries no label, state or shortcut, so changes to those in its entry cause no
    // signal.
    if (entry.separator) return {{"type", std::string("separator")}, {"visible", true}};
    DBusMenu::Properties properties{{"label", labelOf(entry.title)}, {"enabled", entry.enabled}, {"visible", true}};
    // Every state other than 0 is shown as checked. An unchecked entry has neither toggle
    // property, so unchecking reaches the tray as two removed properties, not as a changed value.
    if (entry.state != 0) {
        properties["toggle-type"] = std::string("checkmark");
        properties["toggle-state"] = int32_t(1);
    }
    // The presence of a submenu decides, not its size: an empty one is still marked as a submenu.
    if (entry.submenu) properties["children-display"] = std::string("submenu");
    if (!entry.keyEquivalent.empty())
        properties["shortcut"] = std::vector<std::vector<std::string>>{shortcutOf(entry)};
    return properties;
}

// Adds the entries and everything below them to the one flat map, and their ids, in menu order, to
// the parent's children. Each id listed as a child therefore also has a node in the map, which
// appendLayout relies on.
void addEntries(std::map<int32_t, DBusMenu::Node>& nodes, DBusMenu::Node& parent,
                const std::vector<StatusMenuEntry>& entries) {
    for (const auto& entry : entries) {
        auto id = int32_t(entry.identifier);
        DBusMenu::Node node{propertiesOf(entry), {}};
        // The submenu fills this local node's children, so it has to run before the node is moved
        // into the map.
        if (entry.submenu) addEntries(nodes, node, *entry.submenu);
        parent.children.push_back(id);
        nodes[id] = std::move(node);
    }
}

// The items by id, the root (0) holding the entries.
std::map<int32_t, DBusMenu::Node> nodesOf(const std::vector<StatusMenuEntry>& entries) {
    std::map<int32_t, DBusMenu::Node> nodes;
    DBusMenu::Node root{{{"children-display", std::string("submenu")}}, {}};
    addEntries(nodes, root, entries);
    // The root goes in last and replaces whatever stands at id 0, so entry identifiers must not be
    // 0.
    nodes[kRoot] = std::move(root);
    return nodes;
}

// --- writing and reading messages -------------------------------------------------------------

int appendValue(sd_bus_message* m, const DBusMenu::Property& value) {
    // Appends the value wrapped in a variant whose signature follows from the alternative held. A
    // new alternative in Property needs its own branch here, because whatever is not a string,
    // bool or int32 is taken to be the list of shortcuts.
    if (auto* s = std::get_if<std::string>(&value)) return sd_bus_message_append(m, "v", "s", s->c_str());
    // sd-bus reads a "b" argument as an int, hence the conversion.
    if (auto* b = std::get_if<bool>(&value)) return sd_bus_message_append(m, "v", "b", int(*b));
    if (auto* i = std::get_if<int32_t>(&value)) return sd_bus_message_append(m, "v", "i", *i);
    // The nested lists need a container per level: the variant "aas", the outer array of "as",
    // then an array of "s" for each key combination. {{"Super", "q"}} opens three containers, and
    // each must be closed from the inside out.
    int r = sd_bus_message_open_container(m, 'v', "aas");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "as");
    for (const auto& keys : std::get<std::vector<std::vector<std::string>>>(value)) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
        for (const auto& key : keys)
            if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// An empty list of names asks for all properties, as the protocol's calls do.
bool wanted(const std::vector<std::string>& names, const std::string& name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// a{sv}: the node's properties, only the named ones when names are given.
int appendProperties(sd_bus_message* m, const DBusMenu::Properties& properties, const std::vector<std::string>& names) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& [name, value] : properties) {
        // After a failed append the loop only runs out, so the first error survives to the return.
        if (r < 0 || !wanted(names, name)) continue;
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", name.c_str());
        if (r >= 0) r = appendValue(m, value);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    return r >= 0 ? sd_bus_message_close_container(m) : r;
}

// (ia{sv}av): the node and, to the given depth (-1: all), its children, each in a variant.
int appendLayout(sd_bus_message* m, const std::map<int32_t, DBusMenu::Node>& nodes, int32_t id, int depth,
                 const std::vector<std::string>& names) {
    // at() throws for an unknown id. getLayout checks the id it starts from, and the ids below it
    // come from children, which addEntries keeps in step with the map.
    const DBusMenu::Node& node = nodes.at(id);
    int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(m, "i", id);
    if (r >= 0) r = appendProperties(m, node.properties, names);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
    // At depth 0 the children array is still opened and closed, just empty, since the signature
    // demands it.
    if (depth != 0)
        for (int32_t child : node.children) {
            if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
            // Depth 1 writes the children with depth 0, so they appear without their own children.
            // Negative depths stay at -1 and never count down to the stop at 0.
            if (r >= 0) r = appendLayout(m, nodes, child, depth < 0 ? -1 : depth - 1, names);
            if (r >= 0) r = sd_bus_message_close_container(m);
        }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// sd-bus hands over both the array and each string in it, so all of them are freed here once
// copied.
int readStrings(sd_bus_message* m, std::vector<std::string>& out) {
    char** strings = nullptr;
    int r = sd_bus_message_read_strv(m, &strings);
    if (r < 0) return r;
    for (char** s = strings; s && *s; ++s) {
        out.emplace_back(*s);
        std::free(*s);
    }
    std::free(strings);
    return r;
}

// The array read points into the message's own memory and its size is in bytes, so 12 bytes are
// three ids. The ids are copied because the message keeps ownership.
int readIds(sd_bus_message* m, std::vector<int32_t>& out) {
    const void* data = nullptr;
    size_t size = 0;
    int r = sd_bus_message_read_array(m, 'i', &data, &size);
    if (r < 0) return r;
    const auto* ids = static_cast<const int32_t*>(data);
    out.assign(ids, ids + size / sizeof(int32_t));
    return r;
}

// One event's id and name (isvu); its data and time mean nothing here.
int readEvent(sd_bus_message* m, int32_t& id, const char*& eventId) {
    // The name is not copied: eventId points into the message and is good only as long as the
    // message is. The variant has to be skipped, whatever its type, to reach the timestamp and
    // leave the read position at the end of the event.
    uint32_t timestamp = 0;
    int r = sd_bus_message_read(m, "is", &id, &eventId);
    if (r >= 0) r = sd_bus_message_skip(m, "v");
    if (r >= 0) r = sd_bus_message_read(m, "u", &timestamp);
    return r;
}

// Answers the call with what `write` appends to the reply; the first failure's status, if any.
template <class Write>
int replyWith(sd_bus_message* call, Write write) {
    // The reply is released on every path. Sending takes its own reference, and unref accepts the
    // null left when creating the reply failed. With no bus given, sd_bus_send uses the one the
    // message belongs to.
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = write(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// A reply of id arrays (ai, ...).
int replyWithIds(sd_bus_message* call, const std::vector<std::vector<int32_t>>& arrays) {
    // Each inner vector becomes one "ai" argument, in order, so their number must match the
    // method's result signature: one for EventGroup, two for AboutToShowGroup. An empty vector
    // still writes an empty array.
    return replyWith(call, [&](sd_bus_message* reply) {
        int r = 0;
        for (const auto& ids : arrays)
            if (r >= 0) r = sd_bus_message_append_array(reply, 'i', ids.data(), ids.size() * sizeof(int32_t));
        return r;
    });
}

int unknownItem(sd_bus_message* call, int32_t id) {
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", int(id));
}

// --- the interface ----------------------------------------------------------------------------

int versionProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "u", 3u);
}

int textDirectionProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                          sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "ltr");
}

int statusProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", "normal");
}

int iconThemePathProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                          sd_bus_error*) {
    // The 0 is the element count: an empty array of strings.
    return sd_bus_message_append(reply, "as", 0);
}

// The signatures here are the contract with the handlers: what a handler reads and appends must
// match its row in type and order. The table is static because sd-bus keeps using it for as long
// as the object is registered.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", busCallback<&DBusMenu::getLayout>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", busCallback<&DBusMenu::getGroupProperties>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", busCallback<&DBusMenu::getProperty>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", busCallback<&DBusMenu::event>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", busCallback<&DBusMenu::eventGroup>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", busCallback<&DBusMenu::aboutToShow>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", busCallback<&DBusMenu::aboutToShowGroup>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_PROPERTY("Version", "u", versionProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", textDirectionProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", statusProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", iconThemePathProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

}  // namespace

// The tree is complete before the object is registered, so the first call already finds it. sd-bus
// keeps the bare this pointer for its callbacks, which is why the object must stay at one address
// and the class cannot be copied.
DBusMenu::DBusMenu(MainLoopBus& bus, std::string path, uint32_t statusItem, const std::vector<StatusMenuEntry>& entries)
    : bus_(bus), path_(std::move(path)), statusItem_(statusItem), nodes_(nodesOf(entries)) {
    sd_bus_add_object_vtable(bus_.get(), &slot_, path_.c_str(), kInterface, kVtable, this);
}

// Dropping the slot unregisters the object, so sd-bus no longer calls into it. The bus is held by
// reference and must still exist at this point.
DBusMenu::~DBusMenu() { sd_bus_slot_unref(slot_); }

// The new tree is in place before anything is announced, so a tray that answers the signal with a
// query reads the new state. An identical snapshot sends nothing.
void DBusMenu::update(const std::vector<StatusMenuEntry>& entries) {
    std::map<int32_t, Node> before = std::exchange(nodes_, nodesOf(entries));
    if (nodes_ != before) announce(before);
}

// Expects nodes_ to hold the new tree already. The layout counts as unchanged when both trees have
// the same ids and each node has the same children in the same order; swapping two entries is a
// layout change, renaming one is not.
void DBusMenu::announce(const std::map<int32_t, Node>& before) {
    bool sameLayout = std::equal(nodes_.begin(), nodes_.end(), before.begin(), before.end(),
                                 [](const auto& a, const auto& b) {
                                     return a.first == b.first && a.second.children == b.second.children;
                                 });
    if (!sameLayout) {
        // Only layout changes raise the revision, which getLayout returns beside the tree. No
        // property signal is needed in this case: the signal names the root as changed, and the
        // layout fetched in answer carries the properties too.
        ++revision_;
        sd_bus_emit_signal(bus_.get(), path_.c_str(), kInterface, "LayoutUpdated", "ui", revision_, kRoot);
        bus_.flush();
        return;
    }
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_signal(bus_.get(), &m, path_.c_str(), kInterface, "ItemsPropertiesUpdated");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ia{sv})");
    for (const auto& [id, node] : nodes_) {
        // at() cannot throw here or below, because an equal layout means both trees hold the same
        // ids.
        const Properties& old = before.at(id).properties;
        if (r < 0 || node.properties == old) continue;
        Properties changed;
        for (const auto& [name, value] : node.properties) {
            auto it = old.find(name);
            if (it == old.end() || it->second != value) changed.emplace(name, value);
        }
        // A node that only lost properties has nothing for this first array; it is picked up by
        // the second.
        if (changed.empty()) continue;
        r = sd_bus_message_open_container(m, 'r', "ia{sv}");
        if (r >= 0) r = sd_bus_message_append(m, "i", id);
        if (r >= 0) r = appendProperties(m, changed, {});
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    // The second array names the properties that are gone. For an entry just unchecked, it lists
    // "toggle-state" and "toggle-type", while the first array has no row for that entry unless
    // something else changed as well.
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ias)");
    for (const auto& [id, node] : nodes_) {
        std::vector<std::string> removed;
        for (const auto& [name, value] : before.at(id).properties)
            if (!node.properties.count(name)) removed.push_back(name);
        if (r < 0 || removed.empty()) continue;
        r = sd_bus_message_open_container(m, 'r', "ias");
        if (r >= 0) r = sd_bus_message_append(m, "i", id);
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
        for (const auto& name : removed)
            if (r >= 0) r = sd_bus_message_append(m, "s", name.c_str());
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_send(bus_.get(), m, nullptr);
    // Sending does not take over this reference, so it is dropped whether or not the message went
    // out.
    sd_bus_message_unref(m);
    bus_.flush();
}

int DBusMenu::getLayout(sd_bus_message* call) {
    int32_t parent = 0;
    int32_t depth = -1;
    std::vector<std::string> names;
    int r = sd_bus_message_read(call, "ii", &parent, &depth);
    if (r >= 0) r = readStrings(call, names);
    if (r < 0) return r;
    // Must come before the reply is begun, since appendLayout throws for an id that is not in the
    // tree.
    if (!nodes_.count(parent)) return unknownItem(call, parent);
    return replyWith(call, [&](sd_bus_message* reply) {
        // The revision precedes the tree in the signature. Both are read in the same call, so the
        // number belongs to exactly this layout.
        int written = sd_bus_message_append(reply, "u", revision_);
        return written >= 0 ? appendLayout(reply, nodes_, parent, depth, names) : written;
    });
}

int DBusMenu::getGroupProperties(sd_bus_message* call) {
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    int r = readIds(call, ids);
    if (r >= 0) r = readStrings(call, names);
    if (r < 0) return r;
    if (ids.empty())  // every item
        for (const auto& [id, node] : nodes_) ids.push_back(id);
    return replyWith(call, [&](sd_bus_message* reply) {
        int written = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
        for (int32_t id : ids) {
            auto it = nodes_.find(id);
            // Ids that are not in the tree are left out of the reply rather than failing the whole
            // call, so the result can be shorter than the request.
            if (written < 0 || it == nodes_.end()) continue;
            written = sd_bus_message_open_container(reply, 'r', "ia{sv}");
            if (written >= 0) written = sd_bus_message_append(reply, "i", id);
            if (written >= 0) written = appendProperties(reply, it->second.properties, names);
            if (written >= 0) written = sd_bus_message_close_container(reply);
        }
        return written >= 0 ? sd_bus_message_close_container(reply) : written;
    });
}

int DBusMenu::getProperty(sd_bus_message* call) {
    int32_t id = 0;
    const char* name = nullptr;
    int r = sd_bus_message_read(call, "is", &id, &name);
    if (r < 0) return r;
    auto node = nodes_.find(id);
    if (node == nodes_.end()) return unknownItem(call, id);
    auto property = node->second.properties.find(name);
    if (property == node->second.properties.end())
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s",
                                          int(id), name);
    // replyWith runs the lambda before it returns, so capturing the iterator by reference holds.
    return replyWith(call, [&](sd_bus_message* reply) { return appendValue(reply, property->second); });
}

int DBusMenu::event(sd_bus_message* call) {
    int32_t id = 0;
    const char* eventId = nullptr;
    int r = readEvent(call, id, eventId);
    if (r < 0) return r;
    // By now the action is only queued, so the tray gets its reply without waiting for what a
    // click sets off.
    if (!report(id, eventId)) return unknownItem(call, id);
    return sd_bus_reply_method_return(call, "");
}

int DBusMenu::eventGroup(sd_bus_message* call) {
    std::vector<int32_t> unknown;
    int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    // Entering returns a positive number for each struct, 0 at the end of the array and a negative
    // error; only the first continues the loop. The 0 then passes the check below, so the array
    // itself is left properly.
    while (r >= 0 && (r = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
        int32_t id = 0;
        const char* eventId = nullptr;
        r = readEvent(call, id, eventId);
        if (r >= 0) r = sd_bus_message_exit_container(call);
        // The name still points into the call's message, which outlives the loop, so it can be
        // used after its struct has been left.
        if (r >= 0 && !report(id, eventId)) unknown.push_back(id);
    }
    if (r >= 0) r = sd_bus_message_exit_container(call);
    if (r < 0) return r;
    return replyWithIds(call, {unknown});
}

int DBusMenu::aboutToShow(sd_bus_message* call) {
    int32_t id = 0;
    int r = sd_bus_message_read(call, "i", &id);
    if (r < 0) return r;
    if (!reopen(id)) return unknownItem(call, id);
    // What the opening changes (a check mark read afresh) is announced when it happens.
    return sd_bus_reply_method_return(call, "b", 0);
}

int DBusMenu::aboutToShowGroup(sd_bus_message* call) {
    std::vector<int32_t> ids;
    std::vector<int32_t> unknown;
    int r = readIds(call, ids);
    if (r < 0) return r;
    // Each known id is reopened even when others in the group are unknown; those are only
    // collected for the reply.
    for (int32_t id : ids)
        if (!reopen(id)) unknown.push_back(id);
    return replyWithIds(call, {{}, unknown});  // no update needed: changes are announced
}

// The result says whether the id exists, not whether the event did something. The queued calls
// capture the two numbers by value and not this object, so they stay valid if the menu is
// destroyed before the next turn.
bool DBusMenu::report(int32_t id, const std::string& eventId) {
    if (!nodes_.count(id)) return false;
    uint32_t item = statusItem_;
    auto entry = uint32_t(id);
    if (eventId == "clicked")
        RunLoop::main().perform([item, entry] { NSStatusBar::systemStatusBar()->chooseMenuEntry(item, entry); });
    else if (eventId == "opened")
        RunLoop::main().perform([item, entry] { NSStatusBar::systemStatusBar()->menuWillOpen(item, entry); });
    else if (eventId == "closed")
        RunLoop::main().perform([item, entry] { NSStatusBar::systemStatusBar()->menuDidClose(item, entry); });
    return true;  // other events (hovered) mean nothing here
}

// The close is queued together with the opening, in one task, so nothing can run between them. The
// root's id is accepted too and reaches the status bar as entry 0.
bool DBusMenu::reopen(int32_t id) {
    if (!nodes_.count(id)) return false;
    uint32_t item = statusItem_;
    auto entry = uint32_t(id);
    // Each AboutToShow is a showing of its own, also from a tray that never says "closed".
    RunLoop::main().perform([item, entry] {
        NSStatusBar::systemStatusBar()->menuDidClose(item, entry);
        NSStatusBar::systemStatusBar()->menuWillOpen(item, entry);
    });
    return true;
}
