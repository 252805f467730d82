/*
 * Keeps the titles as items of a menu the button owns, with one selected index, and draws the
 * selected title beside a pair of arrows. Each change of selection goes through selectItemAtIndex,
 * which also sets the button's own title, so index and title move together.
 */
#include "platform/appkit/NSPopUpButton.h"

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

NSPopUpButton::NSPopUpButton() : menu_(std::make_shared<NSMenu>()) {
    buttonCell()->setAlignment(NSTextAlignmentNatural);  // the title starts at the left, as a menu item's
}

void NSPopUpButton::registerClass() { ClassBuilder<NSPopUpButton>("NSPopUpButton", "NSButton"); }

void NSPopUpButton::addItemWithTitle(std::string title) {
    menu_->addItem(std::make_shared<NSMenuItem>(std::move(title), "", ""));
    // Without a selection, item 0 is taken, which is not the new item if others were there
    // already; an existing selection stays as it is.
    if (selectedIndex_ < 0) selectItemAtIndex(0);
}

void NSPopUpButton::removeAllItems() {
    menu_->removeAllItems();
    // Must follow the clearing: the old index would point past the end, and this empties the title
    // too.
    selectItemAtIndex(-1);
}

std::vector<std::string> NSPopUpButton::itemTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : menu_->itemArray()) titles.push_back(item->title());
    return titles;
}

long NSPopUpButton::numberOfItems() const { return menu_->numberOfItems(); }

void NSPopUpButton::selectItemAtIndex(long index) {
    // With 3 items, 2 stays 2, while 3 and -5 both become -1.
    selectedIndex_ = index >= 0 && index < numberOfItems() ? index : -1;
    setTitle(titleOfSelectedItem());
}

NSMenuItem* NSPopUpButton::selectedItem() const { return menu_->itemAtIndex(selectedIndex_); }

std::string NSPopUpButton::titleOfSelectedItem() const {
    NSMenuItem* item = selectedItem();
    return item ? item->title() : std::string();
}

NSRect NSPopUpButton::indicatorRect() const {
    NSRect b = bounds();
    // A button narrower than the strip gives it the whole width, and the title's width then comes
    // out as 0.
    double width = std::min(kIndicatorWidth, b.size.width);
    return {{NSMaxX(b) - width, b.origin.y}, {width, b.size.height}};
}

void NSPopUpButton::drawRect(NSRect) {
    NSRect b = bounds();
    if (NSIsEmptyRect(b)) return;
    NSButtonCell* cell = buttonCell();
    if (cell->isBordered()) cell->drawBezelWithFrame(b, this);
    NSRect indicator = indicatorRect();
    constexpr double kTitleInset = 8;
    // In bounds 100 wide starting at 0, the strip begins at 80 and the title runs from 8 to 80.
    NSRect title{{b.origin.x + kTitleInset, b.origin.y},
                 {std::max(0.0, indicator.origin.x - b.origin.x - kTitleInset), b.size.height}};
    cell->drawInteriorWithFrame(title, this);
    // Two small triangles, one pointing up above one pointing down, centred in the strip.
    NSPoint centre{NSMidX(indicator) - 2, NSMidY(indicator)};
    constexpr double kHalfWidth = 3.5, kHeight = 4, kGap = 1.5;
    auto arrows = NSBezierPath::bezierPath();
    // Direction 1 puts the base 1.5 from the centre and the tip at 5.5; direction -1 mirrors that
    // to -1.5 and -5.5.
    for (double direction : {1.0, -1.0}) {
        double base = centre.y + direction * kGap;
        arrows->moveToPoint({centre.x - kHalfWidth, base});
        arrows->lineToPoint({centre.x + kHalfWidth, base});
        arrows->lineToPoint({centre.x, base + direction * kHeight});
        arrows->closePath();
    }
    double grey = isEnabled() ? NSButtonCell::kMarkWhite : NSButtonCell::kDisabledMarkWhite;
    NSColor::colorWithCalibratedWhite(grey, 1)->setFill();
    arrows->fill();
}
