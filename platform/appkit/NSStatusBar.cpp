#include "platform/appkit/NSStatusBar.h"

#include <algorithm>

NSStatusBar* NSStatusBar::systemStatusBar() {
    static auto* bar = new NSStatusBar;
    return bar;
}

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(double length) {
    return _statusItemWithLength(length, 0);
}

std::shared_ptr<NSStatusItem> NSStatusBar::_statusItemWithLength(double length, long priority) {
    auto item = std::make_shared<NSStatusItem>(this, length, priority);
    items_.push_back(item);
    return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}
