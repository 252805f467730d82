#include "platform/linux/StatusNotifierPresenter.h"

#include "platform/linux/DesktopLog.h"
#include "platform/linux/StatusNotifierItem.h"

StatusNotifierPresenter::StatusNotifierPresenter() = default;

StatusNotifierPresenter::~StatusNotifierPresenter() = default;

void StatusNotifierPresenter::statusItemChanged(const StatusItemSnapshot& item) {
    auto shown = items_.find(item.identifier);
    if (shown != items_.end()) {
        shown->second->update(item);
        return;
    }
    std::string error;
    auto published = StatusNotifierItem::publish(item, &error);
    if (!published) {
        if (!saidNoBus_) desktopLog("status item", "no session bus (" + error + "); status items are not shown");
        saidNoBus_ = true;
        return;
    }
    items_.emplace(item.identifier, std::move(published));
}

void StatusNotifierPresenter::statusItemRemoved(uint32_t identifier) { items_.erase(identifier); }

void StatusNotifierPresenter::showMenu(uint32_t) {}

const StatusNotifierItem* StatusNotifierPresenter::item(uint32_t identifier) const {
    auto shown = items_.find(identifier);
    return shown == items_.end() ? nullptr : shown->second.get();
}
