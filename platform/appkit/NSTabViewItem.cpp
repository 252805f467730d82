/*
 * Holds a tab's data and, when the view of the selected tab is replaced, has the tab view show the
 * new one.
 */
#include "platform/appkit/NSTabViewItem.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSTabView.h"
#include "platform/foundation/ClassRegistry.h"

NSTabViewItem::NSTabViewItem() { registerAppKitClasses(); }

NSTabViewItem::NSTabViewItem(std::string identifier) : NSTabViewItem() { identifier_ = std::move(identifier); }

void NSTabViewItem::registerClass() {
    ClassBuilder<NSTabViewItem>("NSTabViewItem", "NSObject").outlet("view", &NSTabViewItem::setView);
}

void NSTabViewItem::setView(std::shared_ptr<NSView> view) {
    if (view == view_) return;
    bool showing = tabView_ && tabView_->selectedTabViewItem() == this;
    // Must come before the swap: the tab view looks only at the items' current views and would
    // leave the old one in the tree.
    if (showing && view_) view_->removeFromSuperview();
    view_ = std::move(view);
    if (showing) tabView_->selectTabViewItem(this);
}
