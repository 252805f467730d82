#pragma once
// The virtual desktop's status area for this process: it keeps what each status item of the
// process shows (title, images, menu with check marks and enabled states), whether its menu is open,
// and answers the control command `statusItems`, so `quorva-vm status` lists them. Main thread only.
#include "platform/appkit/StatusBarPresenter.h"

#include <nlohmann/json.hpp>

#include <map>

class VirtualStatusBar final : public StatusBarPresenter {
public:
    static VirtualStatusBar& shared();

    void statusItemChanged(const StatusItemSnapshot& item) override;
    void statusItemRemoved(uint32_t identifier) override;
    void showMenu(uint32_t identifier) override;

    // The process's status items as the desktop shows them, in the order they appeared.
    std::vector<StatusItemSnapshot> items() const;

    // An item as `quorva-vm status` lists it: title and menu, each entry with its title, state,
    // enabled and (for a submenu) the submenu's entries.
    static nlohmann::json describe(const StatusItemSnapshot& item);

private:
    VirtualStatusBar();
    std::map<uint32_t, StatusItemSnapshot> items_;  // identifiers grow, so this is their order
};
