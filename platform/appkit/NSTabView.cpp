#include "platform/appkit/NSTabView.h"

#include "platform/foundation/ClassRegistry.h"

void NSTabView::registerClass() {
    ClassBuilder<NSTabView>("NSTabView", "NSView").outlet("delegate", &NSTabView::setDelegate);
}

void NSTabView::addTabViewItem(std::shared_ptr<NSTabViewItem> item) {
    if (!item) return;
    item->setTabView(this);
    items_.push_back(std::move(item));
    if (selectedIndex_ < 0) {
        selectedIndex_ = 0;
        showSelectedView();
    }
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(long index) const {
    return index >= 0 && index < numberOfTabViewItems() ? items_[size_t(index)].get() : nullptr;
}

long NSTabView::indexOfTabViewItem(const NSTabViewItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return long(i);
    return -1;
}

NSTabViewItem* NSTabView::selectedTabViewItem() const { return tabViewItemAtIndex(selectedIndex_); }

void NSTabView::selectTabViewItemAtIndex(long index) {
    NSTabViewItem* item = tabViewItemAtIndex(index);
    if (!item) return;
    if (index == selectedIndex_) {
        // The same item again: only make sure its (possibly new) view shows.
        showSelectedView();
        return;
    }
    selectedIndex_ = index;
    showSelectedView();
    auto delegate = delegate_.lock();
    if (auto* tabDelegate = dynamic_cast<NSTabViewDelegate*>(delegate.get())) tabDelegate->tabView(this, item);
}

void NSTabView::selectTabViewItem(const NSTabViewItem* item) { selectTabViewItemAtIndex(indexOfTabViewItem(item)); }

void NSTabView::setFrame(NSRect frame) {
    NSView::setFrame(frame);
    if (NSTabViewItem* item = selectedTabViewItem())
        if (item->view()) item->view()->setFrame(bounds());
}

void NSTabView::showSelectedView() {
    NSTabViewItem* selected = selectedTabViewItem();
    NSView* shown = selected ? selected->view() : nullptr;
    // Only the selected item's view is in the tree.
    for (const auto& item : items_)
        if (item->view() && item->view() != shown && item->view()->superview() == this) item->view()->removeFromSuperview();
    if (shown && shown->superview() != this) {
        shown->setFrame(bounds());
        addSubview(selected->sharedView());
    }
}
