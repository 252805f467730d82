#include "platform/appkit/NSPopUpButton.h"

#include "platform/appkit/NSMenu.h"
#include "platform/foundation/ClassRegistry.h"

NSPopUpButton::NSPopUpButton() : menu_(std::make_shared<NSMenu>()) {}

void NSPopUpButton::registerClass() { ClassBuilder<NSPopUpButton>("NSPopUpButton", "NSButton"); }

void NSPopUpButton::addItemWithTitle(std::string title) {
    menu_->addItem(std::make_shared<NSMenuItem>(std::move(title), "", ""));
    if (selectedIndex_ < 0) selectItemAtIndex(0);
}

void NSPopUpButton::removeAllItems() {
    menu_->removeAllItems();
    selectItemAtIndex(-1);
}

std::vector<std::string> NSPopUpButton::itemTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : menu_->itemArray()) titles.push_back(item->title());
    return titles;
}

long NSPopUpButton::numberOfItems() const { return menu_->numberOfItems(); }

void NSPopUpButton::selectItemAtIndex(long index) {
    selectedIndex_ = index >= 0 && index < numberOfItems() ? index : -1;
    setTitle(titleOfSelectedItem());
}

NSMenuItem* NSPopUpButton::selectedItem() const { return menu_->itemAtIndex(selectedIndex_); }

std::string NSPopUpButton::titleOfSelectedItem() const {
    NSMenuItem* item = selectedItem();
    return item ? item->title() : std::string();
}
