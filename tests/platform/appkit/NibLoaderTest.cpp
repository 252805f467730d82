// Interface descriptions: what a load makes and connects, and the errors that fail it whole.
#include "AppKitTestSupport.h"
#include "tests/support/TempDir.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NibReader.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Shared by the whole program because the loader creates the logging objects itself and a test
// cannot hand them a log. It has to be cleared before each load whose order is checked.
std::vector<std::string>& awakeLog() {
    static std::vector<std::string> log;
    return log;
}

class LoggingButton : public NSButton {
public:
    // The tag tells the buttons apart in the log; one whose description gives no tag logs -1.
    void awakeFromNib() override { awakeLog().push_back("button " + std::to_string(tag())); }
};

class LoggingCell : public NSButtonCell {
public:
    void awakeFromNib() override { awakeLog().push_back("cell"); }
};

class KeypadController : public NSViewController {
public:
    std::shared_ptr<NSButton> button;
    // Weak, so the outlet does not keep the field; it lives as long as the view that contains it.
    std::weak_ptr<NSTextField> label;
    std::shared_ptr<NSMenu> menu;
    int presses = 0;
    void keyPressed(NSObject*) { ++presses; }
};

class Delegate : public NSObject, public NSMenuDelegate {
public:
    // Weak as well, which puts both kinds of pointer through the outlet code and lets the test
    // check that the panel is still alive after the load.
    std::weak_ptr<NSWindow> window;
    int opened = 0, quits = 0;
    void menuWillOpen(NSMenu*) override { ++opened; }
    void quit(NSObject*) { ++quits; }
    void awakeFromNib() override { awakeLog().push_back("delegate"); }
};

class NibLoading : public testing::Test {
protected:
    // Runs before each test, so the same names are registered again and again in one process.
    // Registration has to come before a load, because descriptions name classes, outlets and
    // actions by these strings.
    void SetUp() override {
        awakeLog().clear();
        ClassBuilder<LoggingButton>("LoggingButton", "NSButton");
        ClassBuilder<LoggingCell>("LoggingCell", "NSButtonCell");
        ClassBuilder<KeypadController>("KeypadController", "NSViewController")
            .outlet("button", &KeypadController::button)
            .outlet("label", &KeypadController::label)
            .outlet("menu", &KeypadController::menu)
            .action("keyPressed:", &KeypadController::keyPressed);
        ClassBuilder<Delegate>("Delegate", "NSObject")
            .outlet("window", &Delegate::window)
            .action("quit:", &Delegate::quit);
    }

    // The file name is just a label for error messages and the list of loaded interfaces; the
    // content comes from the string. The owner is the fixture's current one, so a test that
    // replaces `owner` loads into the new object.
    bool load(const std::string& json, std::string* error = nullptr) {
        return NibLoader::loadString(json, "Keypad.json", nullptr, owner, error);
    }

    std::shared_ptr<KeypadController> owner = std::make_shared<KeypadController>();
};

// One description that uses nearly every feature at once. References run forwards, as the owner's
// outlets name objects listed further down, so connecting has to wait until all are made. Targets
// may be ids or the names "fileOwner", "application" and "delegate"; the last leads to the same
// object as the id "appDelegate". The order of the objects fixes the expected wake order, and the
// order of the pad's subviews fixes the indices the test uses.
const char* const kKeypad = R"({
  "fileOwner": {"class": "KeypadController",
                "outlets": {"view": "pad", "button": "one", "label": "title", "menu": "menu"}},
  "application": {"outlets": {"delegate": "appDelegate"}},
  "objects": [
    {"class": "Delegate", "id": "appDelegate", "outlets": {"window": "panel"}},
    {"class": "NSView", "id": "pad", "frame": [0, 0, 120, 40], "subviews": [
      {"class": "LoggingButton", "id": "one", "frame": [0, 0, 40, 40], "tag": 1, "title": "1",
       "alternateTitle": "!", "continuous": true, "periodicDelay": [0.5, 0.1],
       "cell": {"class": "LoggingCell"}, "target": "fileOwner", "action": "keyPressed:"},
      {"class": "LoggingButton", "frame": [40, 0, 40, 40], "tag": 2, "buttonType": "pushOnPushOff",
       "autoresizingMask": ["minX", "width"], "hidden": true, "target": "delegate", "action": "quit:"},
      {"class": "NSTextField", "id": "title", "frame": [80, 0, 40, 20], "stringValue": "Pad", "editable": false},
      {"class": "NSSlider", "id": "slider", "frame": [0, 0, 100, 20], "minValue": 0, "maxValue": 10,
       "doubleValue": 5},
      {"class": "NSMatrix", "id": "matrix", "frame": [0, 0, 40, 160], "cells": [
        {"title": "0", "tag": 0}, {"title": "90", "tag": 90, "state": 1}]},
      {"class": "NSTabView", "id": "tabs", "frame": [0, 0, 50, 50], "tabViewItems": [
        {"label": "A", "view": {"class": "NSView", "tag": 7}}, {"label": "B", "view": {"class": "NSView", "tag": 8}}]}
    ]},
    {"class": "NSPanel", "id": "panel", "frame": [10, 10, 120, 40], "styleMask": 8, "visible": true,
     "minSize": [60, 20], "aspectRatio": [3, 1]},
    {"class": "NSMenu", "id": "menu", "title": "Status", "outlets": {"delegate": "appDelegate"}, "items": [
      {"title": "Show", "tag": 3, "state": 1, "target": "appDelegate", "action": "quit:"},
      {"separator": true},
      {"title": "Rotate", "submenu": {"title": "Rotate", "items": [{"title": "90", "tag": 90}]}},
      {"title": "Quit", "keyEquivalent": "q", "target": "application", "action": "terminate:"}
    ]}
  ]
})";

TEST_F(NibLoading, ADescriptionMakesConnectsAndWakesItsObjects) {
    std::string error;
    ASSERT_TRUE(load(kKeypad, &error)) << error;

    ASSERT_NE(owner->view(), nullptr);
    ASSERT_NE(owner->button, nullptr);
    // The outlet and the view tree have to hold the same object, not two made from one entry.
    EXPECT_EQ(owner->button.get(), owner->view()->viewWithTag(1));
    EXPECT_EQ(owner->button->className(), "LoggingButton");
    EXPECT_EQ(owner->button->buttonCell()->className(), "LoggingCell");
    EXPECT_EQ(owner->button->title(), "1");
    EXPECT_EQ(owner->button->alternateTitle(), "!");
    EXPECT_TRUE(owner->button->isContinuous());
    float delay = 0, interval = 0;
    owner->button->getPeriodicDelay(&delay, &interval);
    EXPECT_EQ(delay, 0.5f);
    // Compared as floats: 0.1 has no exact binary form, so the float read back would not equal the
    // double 0.1.
    EXPECT_EQ(interval, 0.1f);
    EXPECT_EQ(owner->label.lock()->stringValue(), "Pad");

    // The button's cell was replaced by the description, and its target and action still have to
    // work.
    owner->button->performClick(nullptr);
    EXPECT_EQ(owner->presses, 1);
    auto* delegate = dynamic_cast<Delegate*>(NSApplication::sharedApplication()->delegate().get());
    ASSERT_NE(delegate, nullptr);
    // This button is hidden, but a click made from code still sends its action. Its target is
    // "delegate", so the application's delegate counts it.
    static_cast<NSButton*>(owner->view()->viewWithTag(2))->performClick(nullptr);
    EXPECT_EQ(delegate->quits, 1);
    EXPECT_EQ(owner->view()->viewWithTag(2)->autoresizingMask(), NSViewMinXMargin | NSViewWidthSizable);

    // Indices follow the description: two buttons, the text field, then slider 3, matrix 4 and tab
    // view 5.
    auto* slider = dynamic_cast<NSSlider*>(owner->view()->subviews()[3].get());
    EXPECT_EQ(slider->doubleValue(), 5);  // set once the range was known
    auto* matrix = dynamic_cast<NSMatrix*>(owner->view()->subviews()[4].get());
    // The cell given with state 1 becomes the matrix's selection, so its tag is the one returned.
    EXPECT_EQ(matrix->selectedTag(), 90);
    auto* tabs = dynamic_cast<NSTabView*>(owner->view()->subviews()[5].get());
    EXPECT_EQ(tabs->numberOfTabViewItems(), 2);
    // Tag 7 is on the view of the first tab, and finding it from here shows that this view was put
    // into the tree.
    EXPECT_NE(tabs->viewWithTag(7), nullptr);

    auto panel = delegate->window.lock();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The 8 in the description is this flag's raw value.
    EXPECT_EQ(panel->styleMask(), NSResizableWindowMask);
    EXPECT_EQ(panel->minSize(), NSMakeSize(60, 20));

    ASSERT_NE(owner->menu, nullptr);
    EXPECT_EQ(owner->menu->menuDelegate(), delegate);
    // The separator counts as an item, which puts it at index 1.
    EXPECT_EQ(owner->menu->numberOfItems(), 4);
    EXPECT_TRUE(owner->menu->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(owner->menu->itemWithTag(3)->state(), 1);
    NSMenu* rotate = owner->menu->itemWithTitle("Rotate")->submenu();
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->supermenu(), owner->menu.get());
    EXPECT_EQ(rotate->itemWithTag(90)->title(), "90");
    // Item 0 sends "quit:" as well, so the count goes from the 1 left by the hidden button to 2.
    EXPECT_TRUE(owner->menu->performActionForItemAtIndex(0));
    EXPECT_EQ(delegate->quits, 2);

    // Every object wakes after all are connected, in load order (a control before its cell).
    EXPECT_EQ(awakeLog(), (std::vector<std::string>{"delegate", "button 1", "cell", "button 2"}));
    ASSERT_FALSE(NibLoader::loadedInterfaces().empty());
    // Looks at the last entry, as earlier loads in the same process may have left others.
    EXPECT_EQ(NibLoader::loadedInterfaces().back().file, "Keypad.json");
}

struct BrokenCase {
    const char* name;
    std::string json;
    // Each part has to occur somewhere in the message; their order and the words between them are
    // free.
    std::vector<std::string> messageParts;
};

// A pad whose one key is given by `key`.
std::string padWith(const std::string& key) {
    // The owner's button outlet names "one", so an entry that is meant to load has to carry that
    // id. `key` may also hold several entries separated by commas, which become further subviews
    // of the pad.
    return R"({"fileOwner": {"outlets": {"view": "pad", "button": "one"}}, "objects": [
      {"class": "NSView", "id": "pad", "subviews": [)" + key + R"(]}]})";
}

const std::string kGoodKey = R"({"class": "LoggingButton", "id": "one", "target": "fileOwner", "action": "keyPressed:"})";

// Views inside views, `depth` levels: {"class": "NSView", "subviews": [{"class": "NSView", ...}]}.
std::string nestedViews(int depth) {
    // The first loop opens one view and its subview list per level, the second closes them. For
    // depth 2 that is two nested views, the inner with an empty list; for 0 it is an empty object
    // list.
    std::string json = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) json += R"({"class": "NSView", "subviews": [)";
    for (int i = 0; i < depth; ++i) json += "]}";
    return json + "]}";
}

TEST_F(NibLoading, AnyErrorFailsTheWholeLoadNamingFileObjectAndProblem) {
    // Objects without an id are named by their number, counted in the order they are read. Nested
    // views are one per level, so the first beyond the limit of 64 is #65. In the "titel" case the
    // pad is #1 and the good key #2, which makes the faulty button #3.
    const BrokenCase cases[] = {
        {"nested 5000 levels deep", nestedViews(5000), {"Keypad.json: ", "object #65: nested more than 64 levels deep"}},
        {"unknown selector",
         padWith(R"({"class": "LoggingButton", "id": "one", "target": "fileOwner", "action": "keyPresed:"})"),
         {"Keypad.json: ", "object \"one\" (LoggingButton)", "unknown selector \"keyPresed:\"", "KeypadController"}},
        {"unknown class", padWith(kGoodKey + R"(, {"class": "QV_NoSuchButton", "id": "two"})"),
         {"Keypad.json: ", "unknown class \"QV_NoSuchButton\""}},
        {"unknown outlet",
         R"({"fileOwner": {"outlets": {"view": "pad", "closeButon": "pad"}}, "objects": [{"class": "NSView", "id": "pad"}]})",
         {"Keypad.json: ", "the file's owner", "unknown outlet \"closeButon\"", "KeypadController"}},
        {"outlet of the wrong type",
         R"({"fileOwner": {"outlets": {"view": "pad", "button": "pad"}}, "objects": [{"class": "NSView", "id": "pad"}]})",
         {"Keypad.json: ", "outlet \"button\" cannot hold \"pad\" (NSView)"}},
        {"bad JSON", R"({"objects": [ {"class": "NSView", } ]})", {"Keypad.json: bad JSON"}},
        {"unknown attribute", padWith(kGoodKey + R"(, {"class": "NSButton", "titel": "x"})"),
         {"Keypad.json: ", "object #3 (NSButton)", "unknown attribute \"titel\""}},
        {"unknown id", padWith(R"({"class": "NSButton", "id": "one", "target": "two", "action": "performClick:"})"),
         {"Keypad.json: ", "object \"one\" (NSButton)", "unknown id \"two\""}},
        {"id used twice", padWith(kGoodKey + ", " + kGoodKey), {"the id \"one\" is used twice"}},
        {"a view where a view belongs", padWith(kGoodKey + R"(, {"class": "NSMenu"})"), {"a NSMenu cannot be a view"}},
        {"an action without a target", padWith(R"({"class": "NSButton", "action": "keyPressed:"})"),
         {"the action \"keyPressed:\" needs a \"target\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and owner are renewed for each case; otherwise an outlet or an entry left by one
        // case would be blamed on the next.
        awakeLog().clear();
        owner = std::make_shared<KeypadController>();
        std::string error;
        EXPECT_FALSE(load(c.json, &error));
        for (const auto& part : c.messageParts) EXPECT_NE(error.find(part), std::string::npos) << error;
        // Nothing half-wired: the owner got no outlet, no object woke up.
        EXPECT_EQ(owner->button, nullptr);
        // Asked through isViewLoaded rather than view(), as view() may start a load of its own.
        EXPECT_FALSE(owner->isViewLoaded());
        EXPECT_TRUE(awakeLog().empty());
    }
}

TEST_F(NibLoading, NestingUpToTheLimitLoads) {
    std::string error;
    // The limit itself is still allowed. This test follows the constant, while the table above
    // spells out 64 and #65, so a new limit means changing those texts too.
    EXPECT_TRUE(load(nestedViews(NibReader::kMaxNesting), &error)) << error;
}

TEST_F(NibLoading, AViewControllerLoadsItsViewFromItsBundleOnFirstUse) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("Pad.bundle/Contents/Resources"));
    // The name without ".json" is what the controller is given below, and the file has to lie in
    // the bundle's resources folder to be found.
    writeFile(dir.file("Pad.bundle/Contents/Resources/Keypad.json"), padWith(kGoodKey));
    auto bundle = NSBundle::bundleWithPath(dir.file("Pad.bundle"));
    ASSERT_NE(bundle, nullptr);

    // Notes the name and bundle without reading the file, so the view is still not loaded
    // afterwards. The first call of view() does the load, with the controller as the file's owner.
    ASSERT_TRUE(owner->initWithNibName("Keypad", bundle));
    EXPECT_FALSE(owner->isViewLoaded());
    ASSERT_NE(owner->view(), nullptr);
    EXPECT_EQ(owner->button.get(), owner->view()->subviews().at(0).get());
    // A single entry shows that the repeated calls of view() loaded the file once. The key has no
    // tag in its description, hence the -1.
    EXPECT_EQ(awakeLog(), std::vector<std::string>{"button -1"});

    auto missing = std::make_shared<KeypadController>();
    // A missing file is not noticed here. It shows on first use, as a null view with the reason
    // kept in loadError.
    ASSERT_TRUE(missing->initWithNibName("Nowhere", bundle));
    EXPECT_EQ(missing->view(), nullptr);
    EXPECT_NE(missing->loadError().find("Nowhere.json"), std::string::npos);

    // Lives on the stack, so no shared_ptr owns it, and initialisation refuses it at once instead
    // of leaving the failure to the first use of the view.
    KeypadController unowned;
    EXPECT_FALSE(unowned.initWithNibName("Keypad", bundle));
}

}  // namespace
