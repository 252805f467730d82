#pragma once
// The seam between the status bar and a desktop's status area (the virtual machine's record, a
// live tray). NSStatusBar tells the presenter when one of this process's status items appears,
// changes (its title, images, tool tip or anything its menu shows) or goes, and asks it to show an
// item's menu; the presenter reports what the user did through NSStatusBar's incoming half
// (menuWillOpen, menuDidClose, chooseMenuEntry). Changes arrive once per run-loop turn, coalesced.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSImage;

// One shown entry of a menu (hidden items are left out).
struct StatusMenuEntry {
    uint32_t identifier = 0;  // the menu item's (never 0)
    std::string title;
    long state = 0;  // 1: checked
    bool enabled = true;
    bool separator = false;
    std::string keyEquivalent;
    unsigned long keyEquivalentModifierMask = 0;
    std::optional<std::vector<StatusMenuEntry>> submenu;
    bool submenuOpen = false;  // the submenu is open now, beside the entry
    bool operator==(const StatusMenuEntry&) const = default;
};

struct StatusItemSnapshot {
    uint32_t identifier = 0;
    std::string title;
    std::string toolTip;
    std::shared_ptr<NSImage> image;
    std::shared_ptr<NSImage> alternateImage;
    std::vector<StatusMenuEntry> menu;
    bool menuOpen = false;  // the item's menu is open now
    bool operator==(const StatusItemSnapshot&) const = default;
};

class StatusBarPresenter {
public:
    virtual ~StatusBarPresenter() = default;

    // The presenter the status bar uses: a stand-in installed by a test, else the chosen backend's.
    static StatusBarPresenter& current();
    static void install(StatusBarPresenter* presenter);  // nullptr: back to the backend's

    // The item appeared or changed; it shows as the snapshot says.
    virtual void statusItemChanged(const StatusItemSnapshot& item) = 0;
    virtual void statusItemRemoved(uint32_t identifier) = 0;
    // The application asks for the item's menu to be shown now (popUpStatusItemMenu:).
    virtual void showMenu(uint32_t identifier) = 0;
};
