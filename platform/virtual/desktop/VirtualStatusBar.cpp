#include "platform/virtual/desktop/VirtualStatusBar.h"

#include "platform/appkit/NSStatusBar.h"
#include "platform/foundation/ControlServer.h"

using nlohmann::json;

namespace {

json describeMenu(const std::vector<StatusMenuEntry>& entries) {
    json list = json::array();
    for (const auto& entry : entries) {
        json shown = {{"title", entry.title}, {"state", entry.state}, {"enabled", entry.enabled}};
        if (entry.separator) shown["separator"] = true;
        if (entry.submenu) shown["submenu"] = describeMenu(*entry.submenu);
        list.push_back(std::move(shown));
    }
    return list;
}

}  // namespace

VirtualStatusBar& VirtualStatusBar::shared() {
    static auto* bar = new VirtualStatusBar;  // never destroyed: status items live for the process
    return *bar;
}

VirtualStatusBar::VirtualStatusBar() {
    ControlServer::shared().registerCommand("statusItems", [this](const json&) {
        json list = json::array();
        for (const auto& item : items()) list.push_back(describe(item));
        return json{{"statusItems", list}};
    });
}

void VirtualStatusBar::statusItemChanged(const StatusItemSnapshot& item) { items_[item.identifier] = item; }

void VirtualStatusBar::statusItemRemoved(uint32_t identifier) { items_.erase(identifier); }

void VirtualStatusBar::showMenu(uint32_t identifier) {
    // The desktop opens the menu as a user's click would; the item then shows it open.
    NSStatusBar::systemStatusBar()->menuWillOpen(identifier);
}

std::vector<StatusItemSnapshot> VirtualStatusBar::items() const {
    std::vector<StatusItemSnapshot> out;
    for (const auto& [identifier, item] : items_) out.push_back(item);
    return out;
}

json VirtualStatusBar::describe(const StatusItemSnapshot& item) {
    return {{"title", item.title}, {"menuOpen", item.menuOpen}, {"menu", describeMenu(item.menu)}};
}
