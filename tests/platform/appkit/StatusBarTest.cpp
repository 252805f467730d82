// The status bar and its presenter: what the desktop is told of an item and its menu, once per
// run-loop turn, and what the desktop's reports (a menu opening, an entry chosen) do.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSStatusBar.h"

#include <gtest/gtest.h>

namespace {

// Checks both directions between a status item and the desktop. Changes to the item or its menus
// are gathered until turn() runs the loop, then reach the recording presenter as one snapshot of
// the whole item. In the other direction the tests call the bar with item and entry identifiers,
// as the desktop would when a user opens a menu or chooses an entry. SetUp ends with a turn, so
// each test starts with one snapshot already recorded.
class RecordingPresenter : public StatusBarPresenter {
public:
    std::vector<StatusItemSnapshot> changes;
    // Removals and pop-up requests are expected at once, without the turn that changes wait for.
    std::vector<uint32_t> removed, shown;
    void statusItemChanged(const StatusItemSnapshot& item) override { changes.push_back(item); }
    void statusItemRemoved(uint32_t identifier) override { removed.push_back(identifier); }
    void showMenu(uint32_t identifier) override { shown.push_back(identifier); }
};

// One delegate serves both menus, so the recorded titles tell which of them opened, and in which
// order.
class Opener : public NSObject, public NSMenuDelegate {
public:
    std::vector<std::string> opened;
    void menuWillOpen(NSMenu* menu) override { opened.push_back(menu->title()); }
};

class StatusBar : public testing::Test {
protected:
    void SetUp() override {
        // Installed before the item is made, so that its first snapshot is recorded here.
        StatusBarPresenter::install(&presenter);
        ActionCounter::registerClass();
        auto add = [&](NSMenu& menu, const char* title) {
            auto entry = std::make_shared<NSMenuItem>(title, "act:", "");
            entry->setTarget(counter);
            menu.addItem(entry);
            return entry;
        };
        show = add(*menu, "Show");
        menu->addItem(NSMenuItem::separatorItem());
        auto rotate = add(*menu, "Rotate");
        rotate->setSubmenu(submenu);
        ninety = add(*submenu, "90");
        menu->setDelegate(opener);
        submenu->setDelegate(opener);
        item = NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength);
        item->setMenu(menu);
        item->setToolTip("Keyboard");
        // Sends the menu and the tool tip set above as a single change, which is why the tests
        // count from one and read changes[0].
        turn();
    }
    void TearDown() override {
        // The last test has already removed the item by this point, so removing it twice has to be
        // harmless.
        NSStatusBar::systemStatusBar()->removeStatusItem(item);
        // The presenter is a member of the fixture, so the pointer must be withdrawn before the
        // fixture is destroyed.
        StatusBarPresenter::install(nullptr);
    }
    // Advancing by zero runs what is waiting for the loop without moving virtual time.
    static void turn() { Clock::shared().advance(0); }
    NSStatusBar& bar() { return *NSStatusBar::systemStatusBar(); }

    RecordingPresenter presenter;
    std::shared_ptr<ActionCounter> counter = std::make_shared<ActionCounter>();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<NSMenu> menu = std::make_shared<NSMenu>("Main");
    std::shared_ptr<NSMenu> submenu = std::make_shared<NSMenu>("Rotate");
    std::shared_ptr<NSMenuItem> show, ninety;
    std::shared_ptr<NSStatusItem> item;
};

TEST_F(StatusBar, TheDesktopHearsOfAnItemOnceWithItsWholeMenu) {
    ASSERT_EQ(presenter.changes.size(), 1u);
    const StatusItemSnapshot& shown = presenter.changes[0];
    EXPECT_EQ(shown.identifier, item->identifier());
    EXPECT_EQ(shown.toolTip, "Keyboard");
    // Show, the separator and Rotate: a separator takes up an index, so Rotate is entry 2
    // throughout these tests.
    ASSERT_EQ(shown.menu.size(), 3u);
    EXPECT_EQ(shown.menu[0].title, "Show");
    EXPECT_TRUE(shown.menu[1].separator);
    ASSERT_TRUE(shown.menu[2].submenu);
    ASSERT_EQ(shown.menu[2].submenu->size(), 1u);
    EXPECT_EQ(shown.menu[2].submenu->at(0).identifier, ninety->identifier());
}

TEST_F(StatusBar, ChangesAnywhereInTheMenuReachTheDesktopCoalesced) {
    // One edit in the submenu and one in the main menu, to show that both end up in the same
    // snapshot.
    ninety->setState(NSOnState);
    show->setEnabled(false);
    show->setHidden(false);  // no change
    EXPECT_EQ(presenter.changes.size(), 1u) << "nothing before the run loop turns";
    turn();
    ASSERT_EQ(presenter.changes.size(), 2u);
    EXPECT_EQ(presenter.changes[1].menu[2].submenu->at(0).state, 1);
    EXPECT_FALSE(presenter.changes[1].menu[0].enabled);
    turn();
    EXPECT_EQ(presenter.changes.size(), 2u) << "nothing changed since";
    show->setHidden(true);
    turn();
    // Of the three entries the separator and Rotate remain, so indices into a snapshot shift when
    // an entry is hidden.
    EXPECT_EQ(presenter.changes.back().menu.size(), 2u) << "hidden entries are not shown";
}

TEST_F(StatusBar, TheDesktopsReportsOpenMenusAndRunActions) {
    bar().menuWillOpen(item->identifier());
    // With a second identifier the report means the submenu of that entry, here Rotate; without
    // one it means the item's own menu.
    bar().menuWillOpen(item->identifier(), presenter.changes[0].menu[2].identifier);
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"Main", "Rotate"}));
    turn();
    EXPECT_TRUE(presenter.changes.back().menuOpen);
    EXPECT_TRUE(presenter.changes.back().menu[2].submenuOpen) << "the desktop shows the open submenu beside its entry";
    // Closed from the inside out, the submenu before the menu that holds it.
    bar().menuDidClose(item->identifier(), presenter.changes[0].menu[2].identifier);
    bar().menuDidClose(item->identifier());
    turn();
    EXPECT_FALSE(presenter.changes.back().menuOpen);
    EXPECT_FALSE(presenter.changes.back().menu[2].submenuOpen);

    EXPECT_TRUE(bar().chooseMenuEntry(item->identifier(), ninety->identifier()));
    ASSERT_EQ(counter->count(), 1u);
    EXPECT_EQ(counter->calls[0].sender, ninety.get());
    show->setEnabled(false);
    // Each of these choices is refused with false and sends no action: a disabled entry, an
    // identifier of 0, and a real entry under an unknown item.
    EXPECT_FALSE(bar().chooseMenuEntry(item->identifier(), show->identifier()));
    EXPECT_FALSE(bar().chooseMenuEntry(item->identifier(), 0));
    EXPECT_FALSE(bar().chooseMenuEntry(item->identifier() + 100, ninety->identifier()));
    bar().menuWillOpen(item->identifier() + 100);
    EXPECT_EQ(counter->count(), 1u);
}

TEST_F(StatusBar, ARemovedItemGoesAndAPopUpIsAskedFor) {
    item->popUpStatusItemMenu(menu);
    EXPECT_EQ(presenter.shown, (std::vector<uint32_t>{item->identifier()}));
    bar().removeStatusItem(item);
    EXPECT_EQ(presenter.removed, (std::vector<uint32_t>{item->identifier()}));
    // The fixture still holds the menu after the item is gone, so it can change, but that change
    // must not bring the item back to the desktop.
    ninety->setState(NSOnState);
    turn();
    EXPECT_EQ(presenter.changes.size(), 1u) << "a removed item is not shown again";
}

}  // namespace
