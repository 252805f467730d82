#pragma once
// The menu bar's status area (systemStatusBar): the status items of this process, which it keeps
// until they are removed, shown by the desktop through the StatusBarPresenter. Its incoming half
// carries what the user does there: a menu opening and closing, an entry chosen. Main thread only.
#include "platform/appkit/NSStatusItem.h"
#include "platform/appkit/StatusBarPresenter.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <set>
#include <vector>

class NSMenu;

class NSStatusBar : public NSObject {
public:
    static NSStatusBar* systemStatusBar();

    std::shared_ptr<NSStatusItem> statusItemWithLength(double length);
    // _statusItemWithLength:withPriority:, the unpublished variant that also gives the item its
    // place among the status items (kept as the item's priority).
    std::shared_ptr<NSStatusItem> _statusItemWithLength(double length, long priority);
    void removeStatusItem(const std::shared_ptr<NSStatusItem>& item);

    // In the order they were made.
    const std::vector<std::shared_ptr<NSStatusItem>>& statusItems() const { return items_; }
    double thickness() const { return 22.0; }

    // What the desktop shows of an item now.
    static StatusItemSnapshot snapshot(const NSStatusItem& item);

    // --- the incoming half: what the user did in the desktop's status area ---------------------
    // The item's menu (entry 0) or the submenu of one of its entries opens (the delegate's
    // menuWillOpen:) or closes. Unknown identifiers do nothing.
    void menuWillOpen(uint32_t item, uint32_t entry = 0);
    void menuDidClose(uint32_t item, uint32_t entry = 0);
    // The user chose an entry of the item's menu: the entry's action runs. False when there is no
    // such entry or it sends nothing (disabled, a separator, no action).
    bool chooseMenuEntry(uint32_t item, uint32_t entry);

    // Called by an item when what it shows changed; the presenter hears of it once this turn.
    void itemChanged(const NSStatusItem& item);

    NSStatusBar() = default;

private:
    NSStatusItem* item(uint32_t identifier) const;
    NSMenu* menuOf(uint32_t item, uint32_t entry) const;
    void presentChanges();

    std::vector<std::shared_ptr<NSStatusItem>> items_;
    std::set<uint32_t> changed_;  // items whose change the presenter has not heard yet
};
