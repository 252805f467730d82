#pragma once
// Tabs, one selected at a time: a strip of tabs across the top, set in from the edges (one cell per
// item, titled with its label; a click on a tab selects its item) and the selected item's view in
// the rest. Selecting another item (by index, by item or from the strip) tells the delegate
// afterwards (tabView:didSelectTabViewItem:); indexes out of range select nothing. Main thread only.
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSTabViewItem.h"
#include "platform/appkit/NSView.h"

#include <memory>
#include <vector>

class NSTabView;
class TabStrip;

// What a tab view delegate may implement; a delegate class derives from NSObject and this.
class NSTabViewDelegate {
public:
    virtual ~NSTabViewDelegate() = default;
    // tabView:didSelectTabViewItem:
    virtual void tabView(NSTabView* tabView, NSTabViewItem* didSelectTabViewItem) {
        (void)tabView, (void)didSelectTabViewItem;
    }
};

class NSTabView : public NSView {
public:
    using NSView::NSView;
    ~NSTabView() override;

    static void registerClass();

    const std::vector<std::shared_ptr<NSTabViewItem>>& tabViewItems() const { return items_; }
    long numberOfTabViewItems() const { return long(items_.size()); }
    // The first item added becomes the selected one (without a delegate call).
    void addTabViewItem(std::shared_ptr<NSTabViewItem> item);
    NSTabViewItem* tabViewItemAtIndex(long index) const;
    long indexOfTabViewItem(const NSTabViewItem* item) const;  // -1 when not here

    NSTabViewItem* selectedTabViewItem() const;
    long indexOfSelectedTabViewItem() const { return selectedIndex_; }
    void selectTabViewItemAtIndex(long index);
    void selectTabViewItem(const NSTabViewItem* item);

    // Not retained.
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(std::shared_ptr<NSObject> delegate) { delegate_ = delegate; }

    // The selected view follows the tab view's size.
    void setFrame(NSRect frame) override;

    // The strip of tabs (nullptr until the first item is added), and the area below it that the
    // selected item's view fills.
    NSMatrix* tabStrip() const;
    NSRect contentRect() const;
    static constexpr double kTabStripHeight = 24;
    static constexpr double kTabStripTopMargin = 10;
    static constexpr double kTabStripSideMargin = 12;
    // takeSelectedTabViewItemFromSender:: selects the item at the index of the sender's selected
    // cell (a matrix) or item (a pop-up button).
    void takeSelectedTabViewItemFromSender(NSObject* sender);

private:
    void showSelectedView();
    void updateTabStrip();

    std::vector<std::shared_ptr<NSTabViewItem>> items_;
    long selectedIndex_ = -1;
    std::weak_ptr<NSObject> delegate_;
    std::shared_ptr<TabStrip> strip_;
};
