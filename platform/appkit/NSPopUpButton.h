#pragma once
// A button that shows one of a list of item titles, chosen from its menu. It draws as a pop-up:
// the selected title at the left, the up-and-down arrows of a menu at the right. Main thread only.
#include "platform/appkit/NSButton.h"

#include <memory>
#include <string>
#include <vector>

class NSMenu;
class NSMenuItem;

class NSPopUpButton : public NSButton {
public:
    NSPopUpButton();

    static void registerClass();

    NSMenu* menu() const { return menu_.get(); }
    void addItemWithTitle(std::string title);
    void removeAllItems();
    std::vector<std::string> itemTitles() const;
    long numberOfItems() const;
    // -1 when nothing is selected; out-of-range indexes select nothing.
    long indexOfSelectedItem() const { return selectedIndex_; }
    void selectItemAtIndex(long index);
    NSMenuItem* selectedItem() const;
    std::string titleOfSelectedItem() const;

    // The strip at the right end that holds the arrows; the title stays left of it.
    static constexpr double kIndicatorWidth = 20;
    NSRect indicatorRect() const;
    void drawRect(NSRect dirtyRect) override;

private:
    std::shared_ptr<NSMenu> menu_;
    long selectedIndex_ = -1;
};
