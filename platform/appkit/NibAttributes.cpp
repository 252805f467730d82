// The attribute steps of the interface-description loader, one per AppKit kind. An object goes
// through the steps of every kind it is, from the most general (view) to the most special.
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSProgressIndicator.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NibReader.h"
#include "platform/appkit/graphics/NSFont.h"

using nlohmann::json;

namespace {

// Passed to reader.build without being called, as in is<NSView>, to test whether a nested entry
// made the right sort of object. Subclasses pass, and a null object gives false.
template <class T>
bool is(NSObject* object) {
    return dynamic_cast<T*>(object) != nullptr;
}

// An unchecked cast. It holds only because build throws when its is<T> test fails, so each call
// must name the same T in the test and in the cast.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<NSObject>& object) {
    return std::static_pointer_cast<T>(object);
}

// A missing key means no children and a value that is not a list fails the load. The children run
// in file order.
void eachChild(NibEntry& entry, const char* key, const std::function<void(const json&)>& body) {
    if (const json* children = entry.array(key))
        for (const auto& child : *children) body(child);
}

// Target and action are connected once every connection of the file has been checked.
template <class T>
void connectTarget(T& object, NibEntry& entry, NibReader& reader) {
    // The reader keeps this callback until load has checked the connections, so it holds the
    // object weakly and does nothing if the object has gone by then.
    std::weak_ptr<NSObject> weak = sharedFrom(static_cast<NSObject*>(&object));
    // The target can arrive null: load passes nullptr for "firstResponder", and the action is
    // still set.
    reader.addTarget(entry, [weak](const std::shared_ptr<NSObject>& target, const std::string& action) {
        if (auto strong = std::static_pointer_cast<T>(weak.lock())) {
            strong->setTarget(target);
            strong->setAction(action);
        }
    });
}

void applyView(NSView& view, NibEntry& entry, NibReader& reader) {
    // The frame first, so the subviews are not resized when it is set.
    if (auto frame = entry.rect("frame")) view.setFrame(*frame);
    // These tests ask whether the key is present, not what it holds. An explicit false or 0
    // reaches the setter, while a missing key leaves the object's own default alone.
    if (auto hidden = entry.boolean("hidden")) view.setHidden(*hidden);
    if (auto tag = entry.integer("tag")) view.setTag(*tag);
    // The file may list these names, which are ORed together: ["width", "height"] becomes
    // NSViewWidthSizable | NSViewHeightSizable.
    static const std::map<std::string, unsigned long> masks{
        {"minX", NSViewMinXMargin}, {"width", NSViewWidthSizable},   {"maxX", NSViewMaxXMargin},
        {"minY", NSViewMinYMargin}, {"height", NSViewHeightSizable}, {"maxY", NSViewMaxYMargin}};
    if (auto mask = entry.mask("autoresizingMask", masks)) view.setAutoresizingMask(*mask);
    if (auto wants = entry.boolean("wantsLayer")) view.setWantsLayer(*wants);
    // build comes back through applyNibAttributes for each child, so a subview's whole subtree is
    // complete before it is added and before its next sibling is started. The empty default class
    // obliges every subview to name its own.
    eachChild(entry, "subviews", [&](const json& child) {
        view.addSubview(as<NSView>(reader.build(child, "", "view", is<NSView>)));
    });
}

// Shared by applyCell and applyButton, so a button and a bare button cell accept the same names.
// The values are held as long because NibEntry::named returns long, and the callers cast them
// back.
const std::map<std::string, long>& buttonTypes() {
    static const std::map<std::string, long> types{
        {"momentaryLight", NSMomentaryLightButton}, {"pushOnPushOff", NSPushOnPushOffButton},
        {"toggle", NSToggleButton},                 {"switch", NSSwitchButton},
        {"radio", NSRadioButton},                   {"momentaryChange", NSMomentaryChangeButton},
        {"onOff", NSOnOffButton},                   {"momentaryPushIn", NSMomentaryPushInButton}};
    return types;
}

// Serves cells wherever they are built: under a control's "cell", in a matrix's "cells" or as
// top-level objects.
void applyCell(NSCell& cell, NibEntry& entry, NibReader& reader) {
    if (auto title = entry.string("title")) cell.setTitle(*title);
    if (auto tag = entry.integer("tag")) cell.setTag(*tag);
    if (auto state = entry.integer("state")) cell.setState(*state);
    if (auto enabled = entry.boolean("enabled")) cell.setEnabled(*enabled);
    // These keys are read only for button cells. On another cell they stay unread, and
    // NibEntry::finish then rejects them as unknown attributes.
    if (auto* button = dynamic_cast<NSButtonCell*>(&cell)) {
        if (auto type = entry.named("buttonType", buttonTypes())) button->setButtonType(NSButtonType(*type));
        if (auto title = entry.string("alternateTitle")) button->setAlternateTitle(*title);
        if (auto image = entry.string("image")) button->setImage(reader.image(*image));
    }
    connectTarget(cell, entry, reader);  // a matrix's cell sends its own action
}

void applyControl(NSControl& control, NibEntry& entry, NibReader& reader) {
    // The cell is put in before the control's other attributes are read, so they are applied with
    // the new cell in place and not to one about to be replaced.
    if (const json* cellEntry = entry.take("cell")) {
        auto cell = reader.build(*cellEntry, "", "cell", is<NSCell>);
        // build was asked only for some NSCell. A button needs the narrower type, and the test
        // comes before setCell so that a wrong cell is never installed.
        if (is<NSButton>(&control) && !is<NSButtonCell>(cell.get()))
            entry.fail("the cell of a button must be an NSButtonCell, not a " + cell->className());
        control.setCell(as<NSCell>(cell));
    }
    if (auto enabled = entry.boolean("enabled")) control.setEnabled(*enabled);
    if (auto continuous = entry.boolean("continuous")) control.setContinuous(*continuous);
    if (auto value = entry.string("stringValue")) control.setStringValue(*value);
    if (auto state = entry.integer("state")) control.setState(*state);
    if (const json* font = entry.take("font")) {
        // The size may be left out: the json(0) default counts as a number, and 0.0 is then passed
        // on as the size. A size given as text, such as "12", fails here.
        if (!font->is_object() || !font->value("size", json(0)).is_number()) entry.fail("\"font\" must be {\"name\", \"size\"}");
        control.setFont(NSFont::fontWithName(font->value("name", ""), font->value("size", 0.0)));
    }
    static const std::map<std::string, long> alignments{{"left", NSTextAlignmentLeft},
                                                        {"right", NSTextAlignmentRight},
                                                        {"center", NSTextAlignmentCenter},
                                                        {"justified", NSTextAlignmentJustified},
                                                        {"natural", NSTextAlignmentNatural}};
    // The false turns off plain integers, so an alignment has to be given by name.
    if (auto alignment = entry.named("alignment", alignments, false)) control.setAlignment(NSTextAlignment(*alignment));
    connectTarget(control, entry, reader);
}

// Runs after applyControl, so a cell given in the file is already installed when the button's own
// attributes are set.
void applyButton(NSButton& button, NibEntry& entry, NibReader& reader) {
    if (auto type = entry.named("buttonType", buttonTypes())) button.setButtonType(NSButtonType(*type));
    if (auto title = entry.string("title")) button.setTitle(*title);
    if (auto title = entry.string("alternateTitle")) button.setAlternateTitle(*title);
    if (auto image = entry.string("image")) button.setImage(reader.image(*image));
    if (auto image = entry.string("alternateImage")) button.setAlternateImage(reader.image(*image));
    if (auto bordered = entry.boolean("bordered")) button.setBordered(*bordered);
    if (auto style = entry.integer("bezelStyle")) button.setBezelStyle(*style);
    static const std::map<std::string, long> positions{
        {"noImage", NSNoImage},       {"imageOnly", NSImageOnly},   {"imageLeft", NSImageLeft},
        {"imageRight", NSImageRight}, {"imageBelow", NSImageBelow}, {"imageAbove", NSImageAbove},
        {"imageOverlaps", NSImageOverlaps}};
    if (auto position = entry.named("imagePosition", positions)) button.setImagePosition(NSCellImagePosition(*position));
    if (auto key = entry.string("keyEquivalent")) button.setKeyEquivalent(*key);
    // The pair is read as a size only for its shape: [0.4, 0.1] gives a delay of 0.4 from the
    // width and an interval of 0.1 from the height.
    if (auto timing = entry.size("periodicDelay")) button.setPeriodicDelay(float(timing->width), float(timing->height));
}

void applyTextField(NSTextField& field, NibEntry& entry) {
    if (auto editable = entry.boolean("editable")) field.setEditable(*editable);
    // Follows "editable" because AppKit ties the two settings together; an explicit "selectable"
    // thus has the last word.
    if (auto selectable = entry.boolean("selectable")) field.setSelectable(*selectable);
    if (auto bezeled = entry.boolean("bezeled")) field.setBezeled(*bezeled);
    if (auto draws = entry.boolean("drawsBackground")) field.setDrawsBackground(*draws);
    // NibEntry::color returns a pointer and not an optional. Null means the key is absent, and the
    // colour itself is passed on without a dereference.
    if (auto color = entry.color("textColor")) field.setTextColor(color);
    if (auto color = entry.color("backgroundColor")) field.setBackgroundColor(color);
}

// Sets the range only. "doubleValue" is left to applyNibAttributes, which reads it after this
// step.
void applySlider(NSSlider& slider, NibEntry& entry) {
    if (auto min = entry.number("minValue")) slider.setMinValue(*min);
    if (auto max = entry.number("maxValue")) slider.setMaxValue(*max);
}

// Adds the cells, then lays out the grid, then selects. The matrix's own frame, target and other
// general attributes were handled by the view and control steps.
void applyMatrix(NSMatrix& matrix, NibEntry& entry, NibReader& reader) {
    auto rows = entry.integer("rows");
    auto columns = entry.integer("columns");
    eachChild(entry, "cells", [&](const json& child) {
        auto cell = as<NSCell>(reader.build(child, "NSButtonCell", "cell", is<NSCell>));
        // A button cell in a matrix is a radio button unless its entry says otherwise. The raw
        // entry is asked because build has already applied any "buttonType", which an
        // unconditional call would overwrite.
        if (auto* button = dynamic_cast<NSButtonCell*>(cell.get()); button && !child.contains("buttonType"))
            button->setButtonType(NSRadioButton);
        matrix.addCell(cell);
    });
    // One dimension is enough and the other becomes 1: "columns": 3 alone gives setGrid(1, 3).
    // With neither, the matrix keeps its own layout.
    if (rows || columns) matrix.setGrid(rows.value_or(1), columns.value_or(1));
    // Only the first cell that is on gets selected. With the states off, on, on, the second cell
    // is passed to selectCell and the third is not looked at.
    for (const auto& cell : matrix.cells())
        if (cell->state() == NSOnState) {
            matrix.selectCell(cell.get());
            break;
        }
}

void applyTabView(NSTabView& tabView, NibEntry& entry, NibReader& reader) {
    eachChild(entry, "tabViewItems", [&](const json& child) {
        tabView.addTabViewItem(as<NSTabViewItem>(reader.build(child, "NSTabViewItem", "tab view item", is<NSTabViewItem>)));
    });
    // Comes after the items because the index refers to the list just filled.
    if (auto index = entry.integer("selectedIndex")) tabView.selectTabViewItemAtIndex(*index);
}

void applyTabViewItem(NSTabViewItem& item, NibEntry& entry, NibReader& reader) {
    if (auto label = entry.string("label")) item.setLabel(*label);
    if (auto identifier = entry.string("identifier")) item.setIdentifier(*identifier);
    // The view is built with its frame and subviews before the item receives it. "class" may be
    // omitted here, giving a plain NSView.
    if (const json* view = entry.take("view")) item.setView(as<NSView>(reader.build(*view, "NSView", "view", is<NSView>)));
}

// The range is set before the value, as for a slider. The value is read here because in AppKit a
// progress indicator is a view and not a control, so the "doubleValue" step for controls passes it
// by.
void applyProgress(NSProgressIndicator& progress, NibEntry& entry) {
    if (auto min = entry.number("minValue")) progress.setMinValue(*min);
    if (auto max = entry.number("maxValue")) progress.setMaxValue(*max);
    if (auto value = entry.number("doubleValue")) progress.setDoubleValue(*value);
    if (auto indeterminate = entry.boolean("indeterminate")) progress.setIndeterminate(*indeterminate);
    if (auto displayed = entry.boolean("displayedWhenStopped")) progress.setDisplayedWhenStopped(*displayed);
}

void applyBox(NSBox& box, NibEntry& entry) {
    if (auto title = entry.string("title")) box.setTitle(*title);
    static const std::map<std::string, long> types{
        {"primary", NSBoxPrimary}, {"secondary", NSBoxSecondary}, {"separator", NSBoxSeparator}, {"custom", NSBoxCustom}};
    if (auto type = entry.named("boxType", types)) box.setBoxType(NSBoxType(*type));
}

void applyPopUp(NSPopUpButton& popUp, NibEntry& entry) {
    if (const json* titles = entry.array("itemTitles"))
        for (const auto& title : *titles) {
            // Titles are checked as they are reached. A bad one throws and so ends the whole load,
            // not just this list.
            if (!title.is_string()) entry.fail("\"itemTitles\" must be a list of strings");
            popUp.addItemWithTitle(title.get<std::string>());
        }
    // Selected last, once the titles it counts through have been added.
    if (auto index = entry.integer("selectedIndex")) popUp.selectItemAtIndex(*index);
}

void applyWindow(NSWindow& window, NibEntry& entry, NibReader& reader) {
    // The style goes before the frame, since in AppKit a window's frame includes the title bar and
    // borders that the style decides.
    if (auto style = entry.integer("styleMask")) window.setStyleMask((unsigned long)*style);
    if (auto frame = entry.rect("frame")) window.setFrame(*frame, false);
    if (auto title = entry.string("title")) window.setTitle(*title);
    if (auto level = entry.integer("level")) window.setLevel(*level);
    if (auto alpha = entry.number("alphaValue")) window.setAlphaValue(*alpha);
    if (auto size = entry.size("minSize")) window.setMinSize(*size);
    if (auto ratio = entry.size("aspectRatio")) window.setAspectRatio(*ratio);
    if (auto opaque = entry.boolean("opaque")) window.setOpaque(*opaque);
    if (auto shadow = entry.boolean("hasShadow")) window.setHasShadow(*shadow);
    if (auto movable = entry.boolean("movableByWindowBackground")) window.setMovableByWindowBackground(*movable);
    if (auto can = entry.boolean("canBecomeVisibleWithoutLogin")) window.setCanBecomeVisibleWithoutLogin(*can);
    if (auto color = entry.color("backgroundColor")) window.setBackgroundColor(color);
    // Read for panels only; on a plain window these keys remain unread and are rejected by
    // NibEntry::finish.
    if (auto* panel = dynamic_cast<NSPanel*>(&window)) {
        if (auto floating = entry.boolean("floatingPanel")) panel->setFloatingPanel(*floating);
        if (auto flag = entry.boolean("becomesKeyOnlyIfNeeded")) panel->setBecomesKeyOnlyIfNeeded(*flag);
    }
    // Set after the frame, because AppKit fits a content view to the window's content area.
    if (const json* content = entry.take("contentView"))
        window.setContentView(as<NSView>(reader.build(*content, "NSView", "view", is<NSView>)));
    // The window is only noted here. It comes to the front in showWindows, after the connections
    // are made and awakeFromNib has run. "visible": false has the same effect as leaving the key
    // out.
    if (entry.boolean("visible").value_or(false))
        reader.orderFrontAfterLoad(std::static_pointer_cast<NSWindow>(sharedFrom(static_cast<NSObject*>(&window))));
}

void applyMenu(NSMenu& menu, NibEntry& entry, NibReader& reader) {
    if (auto title = entry.string("title")) menu.setTitle(*title);
    eachChild(entry, "items", [&](const json& child) {
        // Left empty for an ordinary item, which makes build go to the class registry. A separator
        // comes from its own factory function instead.
        std::function<std::shared_ptr<NSObject>()> make;
        // is_object guards the lookup, since json::value throws on anything else; build then
        // reports the bad entry with a proper label.
        if (child.is_object() && child.value("separator", false) == true) make = [] { return NSMenuItem::separatorItem(); };
        menu.addItem(as<NSMenuItem>(reader.build(child, "NSMenuItem", "menu item", is<NSMenuItem>, make)));
    });
}

void applyMenuItem(NSMenuItem& item, NibEntry& entry, NibReader& reader) {
    // Called only to mark the key as read, hence the dropped result. Without it finish would
    // reject every entry that has "separator".
    entry.boolean("separator");  // used when the item was made
    if (auto title = entry.string("title")) item.setTitle(*title);
    if (auto tag = entry.integer("tag")) item.setTag(*tag);
    if (auto state = entry.integer("state")) item.setState(*state);
    if (auto enabled = entry.boolean("enabled")) item.setEnabled(*enabled);
    if (auto hidden = entry.boolean("hidden")) item.setHidden(*hidden);
    if (auto key = entry.string("keyEquivalent")) item.setKeyEquivalent(*key);
    static const std::map<std::string, unsigned long> modifiers{
        {"shift", NSShiftKeyMask}, {"control", NSControlKeyMask}, {"option", NSAlternateKeyMask}, {"command", NSCommandKeyMask}};
    if (auto mask = entry.mask("keyEquivalentModifierMask", modifiers)) item.setKeyEquivalentModifierMask(*mask);
    if (auto image = entry.string("image")) item.setImage(reader.image(*image));
    // A submenu goes through applyMenu in its turn, so menus nest until build's depth limit stops
    // them.
    if (const json* submenu = entry.take("submenu"))
        item.setSubmenu(as<NSMenu>(reader.build(*submenu, "NSMenu", "menu", is<NSMenu>)));
    connectTarget(item, entry, reader);
}

}  // namespace

// build calls this after queuing the object's outlets and before finish. The casts are tested one
// by one, not as alternatives: an NSButton takes the view, control and button steps in turn. A key
// that no matching step reads counts as unknown, so support for a new attribute or kind has to be
// added to a step here.
void applyNibAttributes(NSObject& object, NibEntry& entry, NibReader& reader) {
    if (auto* view = dynamic_cast<NSView*>(&object)) applyView(*view, entry, reader);
    if (auto* control = dynamic_cast<NSControl*>(&object)) applyControl(*control, entry, reader);
    if (auto* button = dynamic_cast<NSButton*>(&object)) applyButton(*button, entry, reader);
    if (auto* field = dynamic_cast<NSTextField*>(&object)) applyTextField(*field, entry);
    if (auto* slider = dynamic_cast<NSSlider*>(&object)) applySlider(*slider, entry);
    if (auto* matrix = dynamic_cast<NSMatrix*>(&object)) applyMatrix(*matrix, entry, reader);
    if (auto* popUp = dynamic_cast<NSPopUpButton*>(&object)) applyPopUp(*popUp, entry);
    if (auto* imageView = dynamic_cast<NSImageView*>(&object))
        if (auto image = entry.string("image")) imageView->setImage(reader.image(*image));
    // A control's value last, once a slider's range is known.
    if (auto* control = dynamic_cast<NSControl*>(&object))
        if (auto value = entry.number("doubleValue")) control->setDoubleValue(*value);
    if (auto* tabView = dynamic_cast<NSTabView*>(&object)) applyTabView(*tabView, entry, reader);
    if (auto* progress = dynamic_cast<NSProgressIndicator*>(&object)) applyProgress(*progress, entry);
    if (auto* box = dynamic_cast<NSBox*>(&object)) applyBox(*box, entry);
    // In AppKit's class tree windows, tab view items, menus, menu items and cells are neither
    // views nor each other, so the order of these last steps does not matter.
    if (auto* window = dynamic_cast<NSWindow*>(&object)) applyWindow(*window, entry, reader);
    if (auto* item = dynamic_cast<NSTabViewItem*>(&object)) applyTabViewItem(*item, entry, reader);
    if (auto* menu = dynamic_cast<NSMenu*>(&object)) applyMenu(*menu, entry, reader);
    if (auto* item = dynamic_cast<NSMenuItem*>(&object)) applyMenuItem(*item, entry, reader);
    if (auto* cell = dynamic_cast<NSCell*>(&object)) applyCell(*cell, entry, reader);
}
