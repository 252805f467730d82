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

template <class T>
bool is(NSObject* object) {
    return dynamic_cast<T*>(object) != nullptr;
}

template <class T>
std::shared_ptr<T> as(const std::shared_ptr<NSObject>& object) {
    return std::static_pointer_cast<T>(object);
}

void eachChild(NibSpec& spec, const char* key, const std::function<void(const json&)>& body) {
    if (const json* children = spec.array(key))
        for (const auto& child : *children) body(child);
}

// Target and action are connected once every connection of the file has been checked.
template <class T>
void connectTarget(T& object, NibSpec& spec, NibReader& reader) {
    std::weak_ptr<NSObject> weak = sharedFrom(static_cast<NSObject*>(&object));
    reader.addTarget(spec, [weak](const std::shared_ptr<NSObject>& target, const std::string& action) {
        if (auto strong = std::static_pointer_cast<T>(weak.lock())) {
            strong->setTarget(target);
            strong->setAction(action);
        }
    });
}

void applyView(NSView& view, NibSpec& spec, NibReader& reader) {
    // The frame first, so the subviews are not resized when it is set.
    if (auto frame = spec.rect("frame")) view.setFrame(*frame);
    if (auto hidden = spec.boolean("hidden")) view.setHidden(*hidden);
    if (auto tag = spec.integer("tag")) view.setTag(*tag);
    static const std::map<std::string, unsigned long> masks{
        {"minX", NSViewMinXMargin}, {"width", NSViewWidthSizable},   {"maxX", NSViewMaxXMargin},
        {"minY", NSViewMinYMargin}, {"height", NSViewHeightSizable}, {"maxY", NSViewMaxYMargin}};
    if (auto mask = spec.mask("autoresizingMask", masks)) view.setAutoresizingMask(*mask);
    if (auto wants = spec.boolean("wantsLayer")) view.setWantsLayer(*wants);
    eachChild(spec, "subviews", [&](const json& child) {
        view.addSubview(as<NSView>(reader.build(child, "", "view", is<NSView>)));
    });
}

const std::map<std::string, long>& buttonTypes() {
    static const std::map<std::string, long> types{
        {"momentaryLight", NSMomentaryLightButton}, {"pushOnPushOff", NSPushOnPushOffButton},
        {"toggle", NSToggleButton},                 {"switch", NSSwitchButton},
        {"radio", NSRadioButton},                   {"momentaryChange", NSMomentaryChangeButton},
        {"onOff", NSOnOffButton},                   {"momentaryPushIn", NSMomentaryPushInButton}};
    return types;
}

void applyCell(NSCell& cell, NibSpec& spec, NibReader& reader) {
    if (auto title = spec.string("title")) cell.setTitle(*title);
    if (auto tag = spec.integer("tag")) cell.setTag(*tag);
    if (auto state = spec.integer("state")) cell.setState(*state);
    if (auto enabled = spec.boolean("enabled")) cell.setEnabled(*enabled);
    if (auto* button = dynamic_cast<NSButtonCell*>(&cell)) {
        if (auto type = spec.named("buttonType", buttonTypes())) button->setButtonType(NSButtonType(*type));
        if (auto title = spec.string("alternateTitle")) button->setAlternateTitle(*title);
        if (auto image = spec.string("image")) button->setImage(reader.image(*image));
    }
    connectTarget(cell, spec, reader);  // a matrix's cell sends its own action
}

void applyControl(NSControl& control, NibSpec& spec, NibReader& reader) {
    if (const json* cellSpec = spec.take("cell")) {
        auto cell = reader.build(*cellSpec, "", "cell", is<NSCell>);
        if (is<NSButton>(&control) && !is<NSButtonCell>(cell.get()))
            spec.fail("the cell of a button must be an NSButtonCell, not a " + cell->className());
        control.setCell(as<NSCell>(cell));
    }
    if (auto enabled = spec.boolean("enabled")) control.setEnabled(*enabled);
    if (auto continuous = spec.boolean("continuous")) control.setContinuous(*continuous);
    if (auto value = spec.string("stringValue")) control.setStringValue(*value);
    if (auto state = spec.integer("state")) control.setState(*state);
    if (const json* font = spec.take("font")) {
        if (!font->is_object() || !font->value("size", json(0)).is_number()) spec.fail("\"font\" must be {\"name\", \"size\"}");
        control.setFont(NSFont::fontWithName(font->value("name", ""), font->value("size", 0.0)));
    }
    static const std::map<std::string, long> alignments{{"left", NSTextAlignmentLeft},
                                                        {"right", NSTextAlignmentRight},
                                                        {"center", NSTextAlignmentCenter},
                                                        {"justified", NSTextAlignmentJustified},
                                                        {"natural", NSTextAlignmentNatural}};
    if (auto alignment = spec.named("alignment", alignments, false)) control.setAlignment(NSTextAlignment(*alignment));
    connectTarget(control, spec, reader);
}

void applyButton(NSButton& button, NibSpec& spec, NibReader& reader) {
    if (auto type = spec.named("buttonType", buttonTypes())) button.setButtonType(NSButtonType(*type));
    if (auto title = spec.string("title")) button.setTitle(*title);
    if (auto title = spec.string("alternateTitle")) button.setAlternateTitle(*title);
    if (auto image = spec.string("image")) button.setImage(reader.image(*image));
    if (auto image = spec.string("alternateImage")) button.setAlternateImage(reader.image(*image));
    if (auto bordered = spec.boolean("bordered")) button.setBordered(*bordered);
    if (auto style = spec.integer("bezelStyle")) button.setBezelStyle(*style);
    static const std::map<std::string, long> positions{
        {"noImage", NSNoImage},       {"imageOnly", NSImageOnly},   {"imageLeft", NSImageLeft},
        {"imageRight", NSImageRight}, {"imageBelow", NSImageBelow}, {"imageAbove", NSImageAbove},
        {"imageOverlaps", NSImageOverlaps}};
    if (auto position = spec.named("imagePosition", positions)) button.setImagePosition(NSCellImagePosition(*position));
    if (auto key = spec.string("keyEquivalent")) button.setKeyEquivalent(*key);
    if (auto timing = spec.size("periodicDelay")) button.setPeriodicDelay(float(timing->width), float(timing->height));
}

void applyTextField(NSTextField& field, NibSpec& spec) {
    if (auto editable = spec.boolean("editable")) field.setEditable(*editable);
    if (auto selectable = spec.boolean("selectable")) field.setSelectable(*selectable);
    if (auto bezeled = spec.boolean("bezeled")) field.setBezeled(*bezeled);
    if (auto draws = spec.boolean("drawsBackground")) field.setDrawsBackground(*draws);
    if (auto color = spec.color("textColor")) field.setTextColor(color);
    if (auto color = spec.color("backgroundColor")) field.setBackgroundColor(color);
}

void applySlider(NSSlider& slider, NibSpec& spec) {
    if (auto min = spec.number("minValue")) slider.setMinValue(*min);
    if (auto max = spec.number("maxValue")) slider.setMaxValue(*max);
}

void applyMatrix(NSMatrix& matrix, NibSpec& spec, NibReader& reader) {
    auto rows = spec.integer("rows");
    auto columns = spec.integer("columns");
    eachChild(spec, "cells", [&](const json& child) {
        auto cell = as<NSCell>(reader.build(child, "NSButtonCell", "cell", is<NSCell>));
        if (auto* button = dynamic_cast<NSButtonCell*>(cell.get()); button && !child.contains("buttonType"))
            button->setButtonType(NSRadioButton);
        matrix.addCell(cell);
    });
    if (rows || columns) matrix.setGrid(rows.value_or(1), columns.value_or(1));
    for (const auto& cell : matrix.cells())
        if (cell->state() == NSOnState) {
            matrix.selectCell(cell.get());
            break;
        }
}

void applyTabView(NSTabView& tabView, NibSpec& spec, NibReader& reader) {
    eachChild(spec, "tabViewItems", [&](const json& child) {
        tabView.addTabViewItem(as<NSTabViewItem>(reader.build(child, "NSTabViewItem", "tab view item", is<NSTabViewItem>)));
    });
    if (auto index = spec.integer("selectedIndex")) tabView.selectTabViewItemAtIndex(*index);
}

void applyTabViewItem(NSTabViewItem& item, NibSpec& spec, NibReader& reader) {
    if (auto label = spec.string("label")) item.setLabel(*label);
    if (auto identifier = spec.string("identifier")) item.setIdentifier(*identifier);
    if (const json* view = spec.take("view")) item.setView(as<NSView>(reader.build(*view, "NSView", "view", is<NSView>)));
}

void applyProgress(NSProgressIndicator& progress, NibSpec& spec) {
    if (auto min = spec.number("minValue")) progress.setMinValue(*min);
    if (auto max = spec.number("maxValue")) progress.setMaxValue(*max);
    if (auto value = spec.number("doubleValue")) progress.setDoubleValue(*value);
    if (auto indeterminate = spec.boolean("indeterminate")) progress.setIndeterminate(*indeterminate);
    if (auto displayed = spec.boolean("displayedWhenStopped")) progress.setDisplayedWhenStopped(*displayed);
}

void applyBox(NSBox& box, NibSpec& spec) {
    if (auto title = spec.string("title")) box.setTitle(*title);
    static const std::map<std::string, long> types{
        {"primary", NSBoxPrimary}, {"secondary", NSBoxSecondary}, {"separator", NSBoxSeparator}, {"custom", NSBoxCustom}};
    if (auto type = spec.named("boxType", types)) box.setBoxType(NSBoxType(*type));
}

void applyPopUp(NSPopUpButton& popUp, NibSpec& spec) {
    if (const json* titles = spec.array("itemTitles"))
        for (const auto& title : *titles) {
            if (!title.is_string()) spec.fail("\"itemTitles\" must be a list of strings");
            popUp.addItemWithTitle(title.get<std::string>());
        }
    if (auto index = spec.integer("selectedIndex")) popUp.selectItemAtIndex(*index);
}

void applyWindow(NSWindow& window, NibSpec& spec, NibReader& reader) {
    if (auto style = spec.integer("styleMask")) window.setStyleMask((unsigned long)*style);
    if (auto frame = spec.rect("frame")) window.setFrame(*frame, false);
    if (auto title = spec.string("title")) window.setTitle(*title);
    if (auto level = spec.integer("level")) window.setLevel(*level);
    if (auto alpha = spec.number("alphaValue")) window.setAlphaValue(*alpha);
    if (auto size = spec.size("minSize")) window.setMinSize(*size);
    if (auto ratio = spec.size("aspectRatio")) window.setAspectRatio(*ratio);
    if (auto opaque = spec.boolean("opaque")) window.setOpaque(*opaque);
    if (auto shadow = spec.boolean("hasShadow")) window.setHasShadow(*shadow);
    if (auto movable = spec.boolean("movableByWindowBackground")) window.setMovableByWindowBackground(*movable);
    if (auto can = spec.boolean("canBecomeVisibleWithoutLogin")) window.setCanBecomeVisibleWithoutLogin(*can);
    if (auto color = spec.color("backgroundColor")) window.setBackgroundColor(color);
    if (auto* panel = dynamic_cast<NSPanel*>(&window)) {
        if (auto floating = spec.boolean("floatingPanel")) panel->setFloatingPanel(*floating);
        if (auto flag = spec.boolean("becomesKeyOnlyIfNeeded")) panel->setBecomesKeyOnlyIfNeeded(*flag);
    }
    if (const json* content = spec.take("contentView"))
        window.setContentView(as<NSView>(reader.build(*content, "NSView", "view", is<NSView>)));
    if (spec.boolean("visible").value_or(false))
        reader.orderFrontAfterLoad(std::static_pointer_cast<NSWindow>(sharedFrom(static_cast<NSObject*>(&window))));
}

void applyMenu(NSMenu& menu, NibSpec& spec, NibReader& reader) {
    if (auto title = spec.string("title")) menu.setTitle(*title);
    eachChild(spec, "items", [&](const json& child) {
        std::function<std::shared_ptr<NSObject>()> make;
        if (child.is_object() && child.value("separator", false) == true) make = [] { return NSMenuItem::separatorItem(); };
        menu.addItem(as<NSMenuItem>(reader.build(child, "NSMenuItem", "menu item", is<NSMenuItem>, make)));
    });
}

void applyMenuItem(NSMenuItem& item, NibSpec& spec, NibReader& reader) {
    spec.boolean("separator");  // used when the item was made
    if (auto title = spec.string("title")) item.setTitle(*title);
    if (auto tag = spec.integer("tag")) item.setTag(*tag);
    if (auto state = spec.integer("state")) item.setState(*state);
    if (auto enabled = spec.boolean("enabled")) item.setEnabled(*enabled);
    if (auto hidden = spec.boolean("hidden")) item.setHidden(*hidden);
    if (auto key = spec.string("keyEquivalent")) item.setKeyEquivalent(*key);
    static const std::map<std::string, unsigned long> modifiers{
        {"shift", NSShiftKeyMask}, {"control", NSControlKeyMask}, {"option", NSAlternateKeyMask}, {"command", NSCommandKeyMask}};
    if (auto mask = spec.mask("keyEquivalentModifierMask", modifiers)) item.setKeyEquivalentModifierMask(*mask);
    if (auto image = spec.string("image")) item.setImage(reader.image(*image));
    if (const json* submenu = spec.take("submenu"))
        item.setSubmenu(as<NSMenu>(reader.build(*submenu, "NSMenu", "menu", is<NSMenu>)));
    connectTarget(item, spec, reader);
}

}  // namespace

void applyNibAttributes(NSObject& object, NibSpec& spec, NibReader& reader) {
    if (auto* view = dynamic_cast<NSView*>(&object)) applyView(*view, spec, reader);
    if (auto* control = dynamic_cast<NSControl*>(&object)) applyControl(*control, spec, reader);
    if (auto* button = dynamic_cast<NSButton*>(&object)) applyButton(*button, spec, reader);
    if (auto* field = dynamic_cast<NSTextField*>(&object)) applyTextField(*field, spec);
    if (auto* slider = dynamic_cast<NSSlider*>(&object)) applySlider(*slider, spec);
    if (auto* matrix = dynamic_cast<NSMatrix*>(&object)) applyMatrix(*matrix, spec, reader);
    if (auto* popUp = dynamic_cast<NSPopUpButton*>(&object)) applyPopUp(*popUp, spec);
    if (auto* imageView = dynamic_cast<NSImageView*>(&object))
        if (auto image = spec.string("image")) imageView->setImage(reader.image(*image));
    // A control's value last, once a slider's range is known.
    if (auto* control = dynamic_cast<NSControl*>(&object))
        if (auto value = spec.number("doubleValue")) control->setDoubleValue(*value);
    if (auto* tabView = dynamic_cast<NSTabView*>(&object)) applyTabView(*tabView, spec, reader);
    if (auto* progress = dynamic_cast<NSProgressIndicator*>(&object)) applyProgress(*progress, spec);
    if (auto* box = dynamic_cast<NSBox*>(&object)) applyBox(*box, spec);
    if (auto* window = dynamic_cast<NSWindow*>(&object)) applyWindow(*window, spec, reader);
    if (auto* item = dynamic_cast<NSTabViewItem*>(&object)) applyTabViewItem(*item, spec, reader);
    if (auto* menu = dynamic_cast<NSMenu*>(&object)) applyMenu(*menu, spec, reader);
    if (auto* item = dynamic_cast<NSMenuItem*>(&object)) applyMenuItem(*item, spec, reader);
    if (auto* cell = dynamic_cast<NSCell*>(&object)) applyCell(*cell, spec, reader);
}
