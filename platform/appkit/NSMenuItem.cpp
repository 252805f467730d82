/*
 * Gives each menu item its process-wide number, tells the holding menu of visible changes, and
 * sends the action of a chosen item. The link from a submenu up to the menu holding its item is
 * set from both sides, in setSubmenu and setMenu, so either may come first.
 */
#include "platform/appkit/NSMenuItem.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenu.h"
#include "platform/foundation/ClassRegistry.h"

#include <atomic>

namespace {

// Counts from 1, so no item gets 0 short of wrap-around; NSStatusBar::menuOf relies on 0 meaning
// no entry.
uint32_t nextIdentifier() {
    static std::atomic<uint32_t> last{0};
    return ++last;
}

}  // namespace

NSMenuItem::NSMenuItem() : identifier_(nextIdentifier()) { registerAppKitClasses(); }

NSMenuItem::NSMenuItem(std::string title, std::string action, std::string keyEquivalent) : NSMenuItem() {
    title_ = std::move(title);
    action_ = std::move(action);
    keyEquivalent_ = std::move(keyEquivalent);
}

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = std::make_shared<NSMenuItem>();
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

void NSMenuItem::registerClass() {
    ClassBuilder<NSMenuItem>("NSMenuItem", "NSObject").outlet("submenu", &NSMenuItem::setSubmenu);
}

// Stores only 0 or 1, so going from 5 to 1 is no change and tells nobody.
void NSMenuItem::setState(long state) { change(state_, state == 0 ? 0L : 1L); }

void NSMenuItem::noteChanged() {
    if (menu_) menu_->menuChanged();
}

void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> submenu) {
    if (submenu_) submenu_->setSupermenu(nullptr);
    submenu_ = std::move(submenu);
    if (submenu_) submenu_->setSupermenu(menu_);
    noteChanged();
}

bool NSMenuItem::performAction() {
    if (!enabled_ || separator_ || hidden_ || action_.empty()) return false;
    // Holds the item through the send, since the action may remove it from its menu.
    auto keepAlive = sharedFrom(this);
    auto target = target_.lock();
    return NSApplication::sharedApplication()->sendAction(action_, target.get(), this);
}

void NSMenuItem::setMenu(NSMenu* menu) {
    menu_ = menu;
    if (submenu_) submenu_->setSupermenu(menu);
}
