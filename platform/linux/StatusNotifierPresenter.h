#pragma once
// The live desktop's status area: each status item of this process is a StatusNotifierItem that
// the session's tray shows. With no session bus one log line says so and the items are not shown.
// A StatusNotifierItem cannot ask its tray to open the menu, so a pop-up request shows nothing.
// Main thread only.
#include "platform/appkit/StatusBarPresenter.h"

#include <map>
#include <memory>

class StatusNotifierItem;

class StatusNotifierPresenter final : public StatusBarPresenter {
public:
    StatusNotifierPresenter();
    ~StatusNotifierPresenter() override;

    void statusItemChanged(const StatusItemSnapshot& item) override;
    void statusItemRemoved(uint32_t identifier) override;
    void showMenu(uint32_t identifier) override;

    // The item as published on the session bus, or nullptr when it is not shown.
    const StatusNotifierItem* item(uint32_t identifier) const;

private:
    std::map<uint32_t, std::unique_ptr<StatusNotifierItem>> items_;
    bool saidNoBus_ = false;
};
