// Finding, pressing, setting and reading controls from outside, as the desktop's tools do.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/appkit/UIAutomation.h"

#include <gtest/gtest.h>

namespace {

// Loads a pane from JSON and works its controls through UIAutomation, looking them up by tag,
// title or outlet. The fixture's MenuWatcher is the file's owner, and so both the target of the
// pane's actions and the delegate of its menus; its event list puts openings, closings and actions
// in one order. A lookup yields an element or an error text, while click and setValue answer with
// an empty string when they succeed. The classes the pane names must be registered before it is
// loaded.
class MenuWatcher : public ActionCounter, public NSMenuDelegate {
public:
    std::vector<std::string> events;
    void menuWillOpen(NSMenu* menu) override { events.push_back("open " + menu->title()); }
    void menuDidClose(NSMenu* menu) override { events.push_back("close " + menu->title()); }
    // Logs the action among the menu events, then hands it to the base, which keeps the calls and
    // the count the tests read.
    void act(NSObject* sender) {
        events.push_back("act");
        ActionCounter::act(sender);
    }
};

class PaneView : public NSView {
public:
    // The loader fills this from the pane's outlet. The spelling has to agree in the JSON, the
    // registration and the lookups, since they are matched as strings.
    std::shared_ptr<NSSlider> transparancySlider;
};

// A window with a slider, a radio matrix and two buttons, and a status menu with a submenu.
const char* const kPane = R"({
  "fileOwner": {"outlets": {}},
  "objects": [
    {"class": "NSWindow", "id": "window", "title": "Settings", "frame": [0, 0, 300, 200], "visible": true,
     "contentView": {"class": "NSView", "subviews": [
       {"class": "PaneView", "id": "pane", "frame": [10, 10, 280, 180],
        "outlets": {"transparancySlider": "slider"}, "subviews": [
         {"class": "NSSlider", "id": "slider", "frame": [0, 0, 100, 20], "maxValue": 1,
          "target": "fileOwner", "action": "act:"},
         {"class": "NSMatrix", "frame": [120, 0, 40, 160], "target": "fileOwner", "action": "act:",
          "cells": [{"title": "0", "tag": 0}, {"title": "90", "tag": 90}, {"title": "180", "tag": 180},
                    {"title": "270", "tag": 270}]},
         {"class": "NSButton", "frame": [200, 0, 60, 20], "title": "Reset", "tag": 5,
          "target": "fileOwner", "action": "act:"},
         {"class": "NSView", "hidden": true, "subviews": [
           {"class": "NSButton", "frame": [0, 0, 60, 20], "title": "Reset", "tag": 5}]}
       ]}]}},
    {"class": "NSMenu", "id": "menu", "title": "Status", "outlets": {"delegate": "fileOwner"}, "items": [
      {"title": "Rotate", "submenu": {"title": "Rotate", "outlets": {"delegate": "fileOwner"}, "items": [
        {"title": "90", "tag": 90, "target": "fileOwner", "action": "act:"},
        {"title": "Off", "enabled": false, "target": "fileOwner", "action": "act:"}]}},
      {"title": "Reset", "target": "fileOwner", "action": "act:"}
    ]}
  ]
})";

class Automation : public testing::Test {
protected:
    void SetUp() override {
        ClassBuilder<MenuWatcher>("MenuWatcher", "ActionCounter").action("act:", &MenuWatcher::act);
        ClassBuilder<PaneView>("PaneView", "NSView").outlet("transparancySlider", &PaneView::transparancySlider);
        std::string error;
        // A failed load is fatal here, and GoogleTest then skips the test body instead of running
        // it without a pane.
        ASSERT_TRUE(NibLoader::loadString(kPane, "Pane.json", nullptr, owner, &error)) << error;
        // Whatever was logged during loading is dropped, so the tests compare only the events they
        // cause.
        owner->events.clear();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // lookup the element is still returned, so the test goes on with it.
    UIElement found(const UILookup& lookup) {
        EXPECT_TRUE(lookup.ok()) << lookup.error;
        return lookup.element;
    }

    std::shared_ptr<MenuWatcher> owner = std::make_shared<MenuWatcher>();
};

TEST_F(Automation, TagsFindShownControlsAndMatrixCells) {
    UIElement reset = found(UIAutomation::findByTag(5));  // the hidden twin does not count
    EXPECT_EQ(UIAutomation::read(reset).title, "Reset");
    EXPECT_EQ(UIAutomation::click(reset), "");
    EXPECT_EQ(owner->count(), 1u);

    UIElement cell = found(UIAutomation::findByTag(180));
    // For a matrix the element carries both the matrix as its view and the cell that has the tag.
    ASSERT_NE(cell.cell, nullptr);
    EXPECT_EQ(UIAutomation::click(cell), "");
    auto* matrix = dynamic_cast<NSMatrix*>(cell.view.get());
    EXPECT_EQ(matrix->selectedTag(), 180);
    ASSERT_EQ(owner->count(), 2u);
    // The action comes from the matrix, not from the cell that was clicked.
    EXPECT_EQ(owner->calls.back().sender, matrix);

    EXPECT_FALSE(UIAutomation::findByTag(77).ok());
    reset.view->window()->orderOut(nullptr);
    EXPECT_FALSE(UIAutomation::findByTag(5).ok());
}

TEST_F(Automation, AControlOfAHiddenWindowIsReportedAsHiddenNotMissing) {
    found(UIAutomation::findByTag(5)).view->window()->orderOut(nullptr);
    // The lookups run while this array is built, so the window has to be ordered out before it.
    const std::pair<UILookup, const char*> lookups[] = {
        {UIAutomation::findByTag(5), "the window is hidden: \"Settings\" holds tag 5"},
        {UIAutomation::findByTag(180), "the window is hidden: \"Settings\" holds tag 180"},  // a matrix cell
        {UIAutomation::findByTitle("0"), "the window is hidden: \"Settings\" holds the title \"0\""},
        {UIAutomation::findByTag(77), "nothing matches tag 77"},
    };
    for (const auto& [lookup, error] : lookups) EXPECT_EQ(lookup.error, error);
    // A menu item of that title is still found: menus do not hang on the window.
    EXPECT_TRUE(UIAutomation::findByTitle("90").ok());
}

TEST_F(Automation, TitlesSearchWindowsAndEveryMenuAndMustBeUnambiguous) {
    UILookup reset = UIAutomation::findByTitle("Reset");  // a button and a menu item
    EXPECT_FALSE(reset.ok());
    // The shown button and the entry in the Status menu make two; the button in the hidden view is
    // not counted.
    EXPECT_NE(reset.error.find("2 controls"), std::string::npos) << reset.error;

    // While the window is shown, the bare title 90 also belongs to a matrix cell, so the menu
    // entry is named by its path.
    UIElement item = found(UIAutomation::findByTitle("Status > Rotate > 90"));
    ASSERT_NE(item.menuItem, nullptr);
    // A path may begin at a submenu as well as at the top menu, and both lead to the same entry.
    EXPECT_EQ(item, found(UIAutomation::findByTitle("Rotate > 90")));
    EXPECT_EQ(UIAutomation::click(item), "");
    // A click on a nested entry opens the menus from the outside in, closes them from the inside
    // out, and only then sends the action.
    EXPECT_EQ(owner->events,
              (std::vector<std::string>{"open Status", "open Rotate", "close Rotate", "close Status", "act"}));
    ASSERT_EQ(owner->count(), 1u);
    EXPECT_EQ(owner->calls[0].sender, item.menuItem.get());

    // A disabled entry can still be found; it is the click that is refused, with an error text and
    // no action.
    EXPECT_NE(UIAutomation::click(found(UIAutomation::findByTitle("Off"))), "");
    EXPECT_EQ(owner->count(), 1u);
    EXPECT_FALSE(UIAutomation::findByTitle("Status > Nothing").ok());
}

TEST_F(Automation, OutletsFindControlsAndSlidersTakeAValueAsADragWouldEnd) {
    UIElement slider = found(UIAutomation::findByOutlet("transparancySlider"));
    EXPECT_EQ(UIAutomation::setValue(slider, 0.25), "");
    EXPECT_EQ(static_cast<NSSlider*>(slider.view.get())->floatValue(), 0.25f);
    // Setting a value sends the action once, like the end of a single drag.
    EXPECT_EQ(owner->count(), 1u);
    EXPECT_EQ(UIAutomation::setValue(slider, 7), "");  // clamped to the range
    // The pane gives the slider a maxValue of 1, so 7 ends up as 1.
    EXPECT_EQ(static_cast<NSSlider*>(slider.view.get())->doubleValue(), 1.0);
    // Tag 5 is a push button, which takes no value, so the call answers with an error.
    EXPECT_NE(UIAutomation::setValue(found(UIAutomation::findByTag(5)), 1), "");
    EXPECT_FALSE(UIAutomation::findByOutlet("noSuchOutlet").ok());
}

TEST_F(Automation, AReadingShowsWhatTheControlShowsInWindowCoordinates) {
    UIElement slider = found(UIAutomation::findByOutlet("transparancySlider"));
    UIAutomation::setValue(slider, 0.5);
    nlohmann::json reading = UIAutomation::read(slider).toJSON();
    EXPECT_EQ(reading["class"], "NSSlider");
    EXPECT_EQ(reading["value"], 0.5);
    EXPECT_EQ(reading["stringValue"], "0.5");
    EXPECT_EQ(reading["enabled"], true);
    EXPECT_EQ(reading["hidden"], false);
    // The slider lies at 0, 0 in a pane at 10, 10, so in the window it starts at 10, 10.
    EXPECT_EQ(reading["frame"], nlohmann::json({10, 10, 100, 20}));
    EXPECT_EQ(reading["window"], "Settings");

    UIElement cell = found(UIAutomation::findByTag(90));
    UIAutomation::click(cell);
    UIReading cellReading = UIAutomation::read(cell);
    EXPECT_EQ(cellReading.state, 1);
    EXPECT_EQ(cellReading.title, "90");
    // The matrix is 160 high with four rows of 40 and starts at 130, 10 in the window. The second
    // row from the top therefore has its lower edge at 10 + 160 - 80 = 90.
    EXPECT_EQ(cellReading.frame, NSMakeRect(130, 90, 40, 40));  // the second of four rows, from the top
}

TEST_F(Automation, MenusListTheStatusItemsMenuAndLoadedMenusWithoutTheirSubmenus) {
    auto item = NSStatusBar::systemStatusBar()->_statusItemWithLength(NSSquareStatusItemLength, 1001);
    auto statusMenu = std::make_shared<NSMenu>("Clavora");
    item->setMenu(statusMenu);
    std::vector<std::string> titles;
    for (const auto& menu : UIAutomation::menus()) titles.push_back(menu->title());
    // The status item's menu comes first and the loaded one after it; Rotate is missing because it
    // is only a submenu of Status.
    EXPECT_EQ(titles, (std::vector<std::string>{"Clavora", "Status"}));
    // The status bar is shared by the whole process, so the item would otherwise still be there
    // for later tests.
    NSStatusBar::systemStatusBar()->removeStatusItem(item);
}

}  // namespace
