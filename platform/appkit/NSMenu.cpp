/*
 * Keeps an ordered list of shared items, each pointing back to the menu that holds it. Edits to
 * the list end in menuChanged, which climbs to the topmost menu and runs its handler. Opening and
 * closing notify the delegate once per change of state.
 */
#include "platform/appkit/NSMenu.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

NSMenu::NSMenu() { registerAppKitClasses(); }

NSMenu::NSMenu(std::string title) : NSMenu() { title_ = std::move(title); }

void NSMenu::registerClass() { ClassBuilder<NSMenu>("NSMenu", "NSObject").outlet("delegate", &NSMenu::setDelegate); }

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) { insertItem(std::move(item), numberOfItems()); }

void NSMenu::insertItem(std::shared_ptr<NSMenuItem> item, long index) {
    if (!item) return;
    // Leaving the old menu comes before the clamp because it may be this same menu. Moving an item
    // of a three-item menu to index 3 first leaves two items, so the index becomes 2, the end.
    if (NSMenu* previous = item->menu()) previous->removeItem(item.get());
    index = std::clamp(index, 0L, numberOfItems());
    item->setMenu(this);
    items_.insert(items_.begin() + index, std::move(item));
    menuChanged();
}

void NSMenu::removeItem(NSMenuItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& i) { return i.get() == item; });
    if (it == items_.end()) return;
    (*it)->setMenu(nullptr);
    // This may free the item, so its back pointer is cleared beforehand.
    items_.erase(it);
    menuChanged();
}

void NSMenu::removeAllItems() {
    for (auto& item : items_) item->setMenu(nullptr);
    items_.clear();
    // One notification covers the whole clearing.
    menuChanged();
}

void NSMenu::menuChanged() {
    // A submenu's own handler stays silent while it has a supermenu.
    if (supermenu_) supermenu_->menuChanged();
    else if (changeHandler_) changeHandler_();
}

NSMenuItem* NSMenu::itemAtIndex(long index) const {
    return index >= 0 && index < numberOfItems() ? items_[size_t(index)].get() : nullptr;
}

NSMenuItem* NSMenu::itemWithTag(long tag) const {
    // Only direct items are searched, and the first match wins.
    for (const auto& item : items_)
        if (item->tag() == tag) return item.get();
    return nullptr;
}

NSMenuItem* NSMenu::itemWithTitle(std::string_view title) const {
    for (const auto& item : items_)
        if (item->title() == title) return item.get();
    return nullptr;
}

long NSMenu::indexOfItem(const NSMenuItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return long(i);
    return -1;
}

// The lock ends on return, so the pointer lasts only while another owner keeps the delegate.
NSMenuDelegate* NSMenu::menuDelegate() const { return dynamic_cast<NSMenuDelegate*>(delegate_.lock().get()); }

void NSMenu::open() {
    if (open_) return;
    // Set before the callback, so a nested open call returns at once.
    open_ = true;
    auto delegate = delegate_.lock();
    if (auto* menuDelegate = dynamic_cast<NSMenuDelegate*>(delegate.get())) menuDelegate->menuWillOpen(this);
}

void NSMenu::close() {
    if (!open_) return;
    open_ = false;
    auto delegate = delegate_.lock();
    if (auto* menuDelegate = dynamic_cast<NSMenuDelegate*>(delegate.get())) menuDelegate->menuDidClose(this);
}

bool NSMenu::performActionForItemAtIndex(long index) {
    NSMenuItem* item = itemAtIndex(index);
    // An index out of range yields false.
    return item && item->performAction();
}
