/*
 * Carries status items to the presenter and the user's menu actions back to the items. Changes
 * gather in changed_ and go out as snapshots from a run loop callback, while a removal is told at
 * once. Calls coming back name items and entries by identifier, looked up anew each time, so one
 * that is gone has no effect.
 */
#include "platform/appkit/NSStatusBar.h"

#include "platform/appkit/NSMenu.h"
#include "platform/backend/BackendSlot.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <utility>

namespace {

constinit BackendSlot<StatusBarPresenter> presenterSlot{&Backend::statusBar};

// Copies the visible items, submenus included, by recursion; a hidden item takes its whole submenu
// with it. An entry's submenu stays nullopt without a submenu, which differs from an empty list
// for an empty one.
std::vector<StatusMenuEntry> entriesOf(const NSMenu& menu) {
    std::vector<StatusMenuEntry> entries;
    for (const auto& item : menu.itemArray()) {
        if (item->isHidden()) continue;
        StatusMenuEntry entry{item->identifier(), item->title(), item->state(), item->isEnabled(),
                              item->isSeparatorItem(), item->keyEquivalent(), item->keyEquivalentModifierMask(),
                              std::nullopt};
        if (NSMenu* submenu = item->submenu()) {
            entry.submenu = entriesOf(*submenu);
            entry.submenuOpen = submenu->isOpen();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Searches depth first and, unlike entriesOf, looks at hidden items too. The result still belongs
// to its menu.
NSMenuItem* findEntry(const NSMenu& menu, uint32_t identifier) {
    for (const auto& item : menu.itemArray()) {
        if (item->identifier() == identifier) return item.get();
        if (NSMenu* submenu = item->submenu())
            if (NSMenuItem* found = findEntry(*submenu, identifier)) return found;
    }
    return nullptr;
}

}  // namespace

StatusBarPresenter& StatusBarPresenter::current() { return presenterSlot.current(); }

void StatusBarPresenter::install(StatusBarPresenter* presenter) { presenterSlot.install(presenter); }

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
    itemChanged(*item);
    return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    // Drops the pending change with the item. If that empties the set, the callback already queued
    // may find nothing to present.
    changed_.erase(item->identifier());
    StatusBarPresenter::current().statusItemRemoved(item->identifier());
}

StatusItemSnapshot NSStatusBar::snapshot(const NSStatusItem& item) {
    StatusItemSnapshot shown{item.identifier(), item.title(), item.toolTip(), item.image(), item.alternateImage(), {}, false};
    if (NSMenu* menu = item.menu()) {
        shown.menu = entriesOf(*menu);
        shown.menuOpen = menu->isOpen();
    }
    return shown;
}

void NSStatusBar::itemChanged(const NSStatusItem& item) {
    bool first = changed_.empty();
    changed_.insert(item.identifier());
    // Only the first change into an empty set queues a callback, so three changes of one item
    // before it runs give one snapshot of the latest state.
    if (first) RunLoop::main().perform([this] { presentChanges(); });
}

void NSStatusBar::presentChanges() {
    // Emptied before presenting, so that a change made meanwhile queues a new callback instead of
    // being lost.
    std::set<uint32_t> changed = std::exchange(changed_, {});
    for (uint32_t identifier : changed)
        if (NSStatusItem* shown = item(identifier)) StatusBarPresenter::current().statusItemChanged(snapshot(*shown));
}

NSStatusItem* NSStatusBar::item(uint32_t identifier) const {
    for (const auto& i : items_)
        if (i->identifier() == identifier) return i.get();
    return nullptr;
}

NSMenu* NSStatusBar::menuOf(uint32_t itemIdentifier, uint32_t entry) const {
    NSStatusItem* shown = item(itemIdentifier);
    NSMenu* menu = shown ? shown->menu() : nullptr;
    // Entry 0 stands for the status item's own menu; any other is the identifier of the menu item
    // whose submenu is wanted.
    if (!menu || entry == 0) return menu;
    NSMenuItem* holder = findEntry(*menu, entry);
    return holder ? holder->submenu() : nullptr;
}

void NSStatusBar::menuWillOpen(uint32_t itemIdentifier, uint32_t entry) {
    NSMenu* menu = menuOf(itemIdentifier, entry);
    // A repeated report stops here, so the delegate hears of one opening once.
    if (!menu || menu->isOpen()) return;
    menu->open();
    // Looked up again because the delegate, called by open(), may have removed the status item.
    if (NSStatusItem* shown = item(itemIdentifier)) itemChanged(*shown);
}

void NSStatusBar::menuDidClose(uint32_t itemIdentifier, uint32_t entry) {
    NSMenu* menu = menuOf(itemIdentifier, entry);
    if (!menu || !menu->isOpen()) return;
    menu->close();
    if (NSStatusItem* shown = item(itemIdentifier)) itemChanged(*shown);
}

bool NSStatusBar::chooseMenuEntry(uint32_t itemIdentifier, uint32_t entry) {
    NSStatusItem* shown = item(itemIdentifier);
    NSMenuItem* chosen = shown && shown->menu() ? findEntry(*shown->menu(), entry) : nullptr;
    // False for an unknown item or entry, or when performAction refuses, as it does for a disabled
    // one.
    return chosen && chosen->performAction();
}
