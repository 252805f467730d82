#pragma once
// The menu bar's status area (systemStatusBar): the status items of this process, which it keeps
// until they are removed. Main thread only.
#include "platform/appkit/NSStatusItem.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <vector>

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

    NSStatusBar() = default;

private:
    std::vector<std::shared_ptr<NSStatusItem>> items_;
};
