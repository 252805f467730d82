/*
 * Each setter compares first and calls changed() only for a real difference, and changed() hands
 * the item to its status bar. The menu's change handler leads to the same call, so edits inside
 * the menu are reported like a new title.
 */
#include "platform/appkit/NSStatusItem.h"

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSStatusBar.h"

#include <atomic>

namespace {

uint32_t nextIdentifier() {
    // Counting up before returning makes the first identifier 1.
    static std::atomic<uint32_t> last{0};
    return ++last;
}

}  // namespace

NSStatusItem::NSStatusItem(NSStatusBar* statusBar, double length, long priority)
    : statusBar_(statusBar), identifier_(nextIdentifier()), length_(length), priority_(priority) {}

NSStatusItem::~NSStatusItem() {
    // The handler captures a plain this, and the menu is shared, so it may outlive the item.
    if (menu_) menu_->setChangeHandler(nullptr);
}

void NSStatusItem::changed() {
    if (statusBar_) statusBar_->itemChanged(*this);
}

void NSStatusItem::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    changed();
}

void NSStatusItem::setImage(std::shared_ptr<NSImage> image) {
    if (image == image_) return;
    image_ = std::move(image);
    changed();
}

void NSStatusItem::setAlternateImage(std::shared_ptr<NSImage> image) {
    if (image == alternateImage_) return;
    alternateImage_ = std::move(image);
    changed();
}

void NSStatusItem::setToolTip(std::string tip) {
    if (tip == toolTip_) return;
    toolTip_ = std::move(tip);
    changed();
}

void NSStatusItem::setMenu(std::shared_ptr<NSMenu> menu) {
    // Detaching before attaching also works when the same menu is set again.
    if (menu_) menu_->setChangeHandler(nullptr);
    menu_ = std::move(menu);
    if (menu_) menu_->setChangeHandler([this] { changed(); });  // taken back when the item goes
    changed();
}

void NSStatusItem::popUpStatusItemMenu(const std::shared_ptr<NSMenu>& menu) {
    if (menu && menu != menu_) setMenu(menu);
    if (statusBar_) StatusBarPresenter::current().showMenu(identifier_);
}
