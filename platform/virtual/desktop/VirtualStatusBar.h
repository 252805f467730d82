#pragma once
// The virtual desktop's status area for this process: it keeps what each status item of the
// process shows (title, images, menu with check marks, enabled states and open submenus), whether
// its menu is open, and answers the control commands
//   {"command": "statusItems"}     {"statusItems": [...]} as `quorva-vm status` lists them
//   {"command": "menu", "open": true|false[, "submenu": TITLE]}
//                                  opens the first item's menu as a user's click would (and the
//                                  submenu of the entry with that title, anywhere in the menu), or
//                                  closes it with every open submenu
// What the user does reaches the application through NSStatusBar's incoming half. Main thread only.
#include "platform/appkit/StatusBarPresenter.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

class VirtualStatusBar final : public StatusBarPresenter {
public:
    static VirtualStatusBar& shared();

    void statusItemChanged(const StatusItemSnapshot& item) override;
    void statusItemRemoved(uint32_t identifier) override;
    void showMenu(uint32_t identifier) override;

    // The process's status items as the desktop shows them, in the order they appeared.
    std::vector<StatusItemSnapshot> items() const;

    // The menu of the first item opens, with the submenus on the way to the entry titled `submenu`
    // and that entry's own; a submenu open elsewhere closes, as only one per menu stays open. An
    // error for the user: no status item, no such entry, more than one, or one without a submenu.
    void openMenu(const std::optional<std::string>& submenu);
    // The first item's open submenus close, the deepest first, then its menu.
    void closeMenu();

    // An item as `quorva-vm status` lists it: title, whether the menu is open, and the menu, each
    // entry with its title, state, enabled, key equivalent and (for a submenu) its entries and
    // whether it is open.
    static nlohmann::json describe(const StatusItemSnapshot& item);
    // The same with the item's images as PNG (base64) drawn at `scale`, with their size in points,
    // for a desktop picture drawn in another process.
    static nlohmann::json picture(const StatusItemSnapshot& item, double scale);
    // The item back from its picture; nullopt for one of the wrong shape.
    static std::optional<StatusItemSnapshot> fromPicture(const nlohmann::json& picture);

private:
    VirtualStatusBar();
    const StatusItemSnapshot& firstItem() const;  // throws ControlError when there is none

    std::map<uint32_t, StatusItemSnapshot> items_;  // identifiers grow, so this is their order
};
