/*
 * Keeps a list of tab items, a strip with one cell per item and the index of the selected one, and
 * puts that item's view into the tree. Clicks on the strip, pop-up buttons and calls by item all
 * end in selectTabViewItemAtIndex(), which stores the index, swaps the views and then tells the
 * delegate. Cell tags equal item indexes, which is how the strip is brought back in line with
 * selectedIndex_.
 */
#include "platform/appkit/NSTabView.h"

#include "platform/appkit/NSButtonCell.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

// The row of tabs: a radio matrix of push-on/push-off cells, one per item, whose click selects the
// item of the cell. It knows its tab view by a plain pointer that the tab view clears.
class TabStrip : public NSMatrix {
public:
    explicit TabStrip(NSTabView* owner) : owner_(owner) {}
    void forget() { owner_ = nullptr; }

protected:
    // The matrix selects a cell at the press; the tab changes only when the release is on that cell.
    void trackingEnded(NSPoint point, bool inside) override {
        // The strip has one row, so the column alone identifies the cell. The comparison is made
        // before NSMatrix finishes its tracking.
        bool onSelected = selectedCell() && indexOfCellAtPoint(point) == selectedColumn();
        NSMatrix::trackingEnded(point, inside);
        if (!owner_) return;
        if (onSelected) owner_->takeSelectedTabViewItemFromSender(this);
        // Puts the highlight back on the tab that is really selected. With item 0 selected, a
        // press on tab 2 released elsewhere returns to cell 0.
        selectCellWithTag(owner_->indexOfSelectedTabViewItem());
    }
    void trackingCancelled() override {
        NSMatrix::trackingCancelled();
        if (owner_) selectCellWithTag(owner_->indexOfSelectedTabViewItem());
    }

private:
    NSTabView* owner_;
};

void NSTabView::registerClass() {
    ClassBuilder<NSTabView>("NSTabView", "NSView")
        .outlet("delegate", &NSTabView::setDelegate)
        .action("takeSelectedTabViewItemFromSender:", &NSTabView::takeSelectedTabViewItemFromSender);
}

NSTabView::~NSTabView() {
    // The strip is shared and may outlive this view, so its plain back pointer has to be cleared
    // here.
    if (strip_) strip_->forget();
}

NSMatrix* NSTabView::tabStrip() const { return strip_.get(); }

NSRect NSTabView::contentRect() const {
    NSRect b = bounds();
    if (!strip_) return b;
    // A height of 300 leaves 300 - 10 - 24 = 266 for the content; a height of 20 leaves 0 rather
    // than a negative size.
    b.size.height = std::max(0.0, b.size.height - kTabStripTopMargin - kTabStripHeight);
    return b;
}

void NSTabView::addTabViewItem(std::shared_ptr<NSTabViewItem> item) {
    if (!item) return;
    item->setTabView(this);
    items_.push_back(std::move(item));
    if (!strip_) {
        strip_ = std::make_shared<TabStrip>(this);
        addSubview(strip_);
    }
    updateTabStrip();
    if (selectedIndex_ < 0) {
        // Set directly instead of through selectTabViewItemAtIndex(), which would call the
        // delegate.
        selectedIndex_ = 0;
        showSelectedView();
    }
}

void NSTabView::updateTabStrip() {
    if (!strip_) return;
    NSRect b = bounds();
    // At height 300 the strip is 24 high with its origin at y 266. At height 20 it shrinks to 10
    // at y 0, so it stays inside the bounds.
    double height = std::clamp(b.size.height - kTabStripTopMargin, 0.0, kTabStripHeight);
    double width = std::max(0.0, b.size.width - 2 * kTabStripSideMargin);
    strip_->setFrame({{std::min(kTabStripSideMargin, b.size.width / 2), std::max(0.0, b.size.height - kTabStripTopMargin - height)},
                      {width, height}});
    // Cells are rebuilt only when their number differs from the items'; a resize or a new label
    // keeps the existing cells.
    if (strip_->cells().size() != items_.size()) {
        strip_->removeAllCells();
        for (size_t i = 0; i < items_.size(); ++i) {
            auto cell = std::make_shared<NSButtonCell>();
            cell->setButtonType(NSPushOnPushOffButton);
            cell->setAlignment(NSTextAlignmentCenter);
            cell->setTag(long(i));
            strip_->addCell(cell);
        }
        strip_->setGrid(1, long(items_.size()));
    }
    // Labels may have changed since the items were added.
    for (size_t i = 0; i < items_.size(); ++i) strip_->cells()[i]->setTitle(items_[i]->label());
    if (selectedIndex_ >= 0) strip_->selectCellWithTag(selectedIndex_);
}

void NSTabView::takeSelectedTabViewItemFromSender(NSObject* sender) {
    if (auto* matrix = dynamic_cast<NSMatrix*>(sender)) {
        // Cells count row by row: row 1, column 2 of a matrix with 4 columns is index 6.
        if (matrix->selectedCell()) selectTabViewItemAtIndex(matrix->selectedColumn() + matrix->selectedRow() * matrix->numberOfColumns());
    } else if (auto* popUp = dynamic_cast<NSPopUpButton*>(sender)) {
        selectTabViewItemAtIndex(popUp->indexOfSelectedItem());
    }
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(long index) const {
    return index >= 0 && index < numberOfTabViewItems() ? items_[size_t(index)].get() : nullptr;
}

long NSTabView::indexOfTabViewItem(const NSTabViewItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return long(i);
    // selectTabViewItem() passes this -1 on, and tabViewItemAtIndex() turns it into nullptr, so an
    // item from elsewhere selects nothing.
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
    // Stored before the views change and the delegate is called, because showSelectedView() reads
    // it and the delegate may ask for the selected item.
    selectedIndex_ = index;
    showSelectedView();
    // The locked pointer keeps the delegate alive during the call.
    auto delegate = delegate_.lock();
    if (auto* tabDelegate = dynamic_cast<NSTabViewDelegate*>(delegate.get())) tabDelegate->tabView(this, item);
}

void NSTabView::selectTabViewItem(const NSTabViewItem* item) { selectTabViewItemAtIndex(indexOfTabViewItem(item)); }

void NSTabView::setFrame(NSRect frame) {
    NSView::setFrame(frame);
    updateTabStrip();
    // Runs after NSView::setFrame() has autoresized the subviews, so contentRect() has the last
    // word over the view's own mask.
    if (NSTabViewItem* item = selectedTabViewItem())
        if (item->view()) item->view()->setFrame(contentRect());
}

void NSTabView::showSelectedView() {
    updateTabStrip();
    NSTabViewItem* selected = selectedTabViewItem();
    NSView* shown = selected ? selected->view() : nullptr;
    // Only the selected item's view is in the tree.
    for (const auto& item : items_)
        if (item->view() && item->view() != shown && item->view()->superview() == this) item->view()->removeFromSuperview();
    // A view already in place is left alone; setFrame() is what keeps its size current.
    if (shown && shown->superview() != this) {
        shown->setFrame(contentRect());
        addSubview(selected->sharedView());
    }
}
