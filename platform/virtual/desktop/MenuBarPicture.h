#pragma once
// The virtual desktop's menu bar as a user sees it: a strip along the top of the screen with the
// front application's name at the left and the status items of the running processes at the
// right (the first at the right edge, later ones to its left), and, below an item whose menu is
// open, that menu: check marks, disabled entries greyed, separators, key equivalents, the arrow of
// a submenu and an open submenu beside its entry. Drawn with appkit's graphics into the current
// context, in screen coordinates (origin at the bottom left). Main thread.
#include "platform/appkit/StatusBarPresenter.h"
#include "platform/foundation/NSGeometry.h"

#include <string>
#include <vector>

struct MenuBarContents {
    std::string frontApplication;
    std::vector<StatusItemSnapshot> items;  // in the order they appeared
};

class MenuBarPicture {
public:
    static constexpr double kHeight = 22;  // the status bar's thickness

    // One menu shown open: where it lies and what it shows.
    struct OpenMenu {
        NSRect frame{};
        std::vector<StatusMenuEntry> entries;
    };

    MenuBarPicture(NSSize screen, MenuBarContents contents);

    // Where each item sits in the bar, in the order of the contents' items.
    const std::vector<NSRect>& itemFrames() const { return itemFrames_; }
    // The open menus, each item's menu before its open submenus, kept on the screen where it can.
    const std::vector<OpenMenu>& openMenus() const { return openMenus_; }

    // The bar with the front application and the items; an item with its menu open is highlighted.
    void drawBar() const;
    // The open menus, over whatever lies below them.
    void drawMenus() const;

private:
    void layOutMenus(const std::vector<StatusMenuEntry>& entries, NSRect anchor, bool besideAnchor);

    NSSize screen_;
    MenuBarContents contents_;
    std::vector<NSRect> itemFrames_;
    std::vector<OpenMenu> openMenus_;
};
