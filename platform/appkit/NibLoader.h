#pragma once
// Loads interface descriptions: JSON files in a bundle's Resources (<name>.json) that make
// objects by class name through the class registry, set their attributes, connect outlets and
// target/action by name, then call awakeFromNib on every object in load order. A load is all or
// nothing: any error (bad JSON, unknown class, attribute, outlet or id, an outlet of the wrong
// type, an action the target does not respond to) fails it before anything outside the file is
// touched, with a message "<file>: <object>: <problem>". The loader remembers what it loaded and
// which outlets it connected, for finding controls from outside (UIAutomation).
//
// Format. The top level holds up to three entries:
//   "fileOwner":   {"class": C, "outlets": {...}}  the owner's outlets; "class" (optional) checks
//                                                   that the owner is a C
//   "application": {"outlets": {...}}               outlets of the shared application ("delegate")
//   "objects":     [...]                             the top-level objects, in load order
// An object is {"class": C, "id": ID, "outlets": {outlet: REF}, attributes...}; children nest in
// it ("subviews", "contentView", "cell", "cells", "items", "submenu", "tabViewItems" with "view")
// and load right after it, at most 64 levels deep. A REF is an id, "fileOwner", "application" or "delegate" (the
// application's delegate). Controls and menu items take "target": REF and "action": "sel:"
// ("target": "firstResponder" sends along the responder chain, unchecked).
// Attributes, by kind (an object takes those of every AppKit class it is):
//   view:        frame [x, y, w, h], hidden, tag, autoresizingMask (number or names "minX",
//                "width", "maxX", "minY", "height", "maxY"), wantsLayer, subviews [...]
//   control:     enabled, continuous, stringValue, doubleValue, state, font {"name", "size"},
//                alignment ("left", "right", "center", "justified", "natural"), cell {...}
//   button:      title, alternateTitle, image, alternateImage, buttonType ("momentaryLight",
//                "pushOnPushOff", "toggle", "switch", "radio", "momentaryChange", "onOff",
//                "momentaryPushIn"), bordered, bezelStyle, imagePosition ("noImage", "imageOnly",
//                "imageLeft", "imageRight", "imageBelow", "imageAbove", "imageOverlaps"),
//                keyEquivalent, periodicDelay [delay, interval]
//   text field:  editable, selectable, bezeled, drawsBackground, textColor, backgroundColor
//                (colours [white, alpha] or [red, green, blue, alpha])
//   slider:      minValue, maxValue (doubleValue is the value)
//   matrix:      rows, columns, cells [{"class" (NSButtonCell), "title", "tag", "state",
//                "enabled", "buttonType" (radio), "target", "action"}]
//   tab view:    tabViewItems [{"label", "identifier", "view": {...}}], selectedIndex
//   image view:  image;  box: title, boxType ("primary", "separator", "custom")
//   progress:    minValue, maxValue, doubleValue, indeterminate, displayedWhenStopped
//   pop-up:      itemTitles [...], selectedIndex
//   window:      frame, title, styleMask, level, alphaValue, visible (ordered front after
//                awakeFromNib), minSize [w, h], aspectRatio [w, h], opaque, hasShadow,
//                movableByWindowBackground, canBecomeVisibleWithoutLogin, backgroundColor,
//                contentView {...}; a panel also floatingPanel, becomesKeyOnlyIfNeeded
//   menu:        title, items [...];  menu item: title, tag, state, enabled, hidden,
//                keyEquivalent, keyEquivalentModifierMask (number or names "command", "shift",
//                "option", "control"), image, separator, submenu {...}
// Images are PNG resources of the description's bundle (else of the main bundle); a missing
// image leaves the object without it. Example:
//
//   {"fileOwner": {"class": "KeypadController", "outlets": {"view": "pad"}},
//    "objects": [
//      {"class": "NSView", "id": "pad", "frame": [0, 0, 120, 40], "subviews": [
//        {"class": "NSButton", "id": "one", "frame": [0, 0, 40, 40], "tag": 1, "title": "1",
//         "continuous": true, "periodicDelay": [0.5, 0.1],
//         "target": "fileOwner", "action": "keyPressed:"},
//        {"class": "NSButton", "frame": [40, 0, 80, 40], "title": "Close",
//         "target": "delegate", "action": "toggleWindow:"}]}]}
#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSBundle;

// What one successful load made.
struct LoadedInterface {
    struct Outlet {
        std::weak_ptr<NSObject> holder;
        std::string name;
        std::weak_ptr<NSObject> value;
    };
    std::string file;  // the description's file name
    // Kept for the life of the process, as the objects of a loaded interface are.
    std::vector<std::shared_ptr<NSObject>> topLevelObjects;
    std::vector<std::weak_ptr<NSObject>> objects;  // every object made, in load order
    std::vector<Outlet> outlets;                   // every outlet connected, the owner's included
};

class NibLoader {
public:
    // Resources/<name>.json of the bundle (nullptr: the main bundle) with the owner (may be
    // nullptr when the file names no "fileOwner"). False, with the message in `error`, when
    // anything fails; nothing was connected then.
    static bool loadNibNamed(std::string_view name, const std::shared_ptr<NSBundle>& bundle,
                             const std::shared_ptr<NSObject>& owner, std::string* error = nullptr);
    static bool loadFile(const std::string& path, const std::shared_ptr<NSBundle>& bundle,
                         const std::shared_ptr<NSObject>& owner, std::string* error = nullptr);
    // A description given as text; `fileName` names it in messages.
    static bool loadString(std::string_view json, const std::string& fileName, const std::shared_ptr<NSBundle>& bundle,
                           const std::shared_ptr<NSObject>& owner, std::string* error = nullptr);

    // Every successful load of this process, in order.
    static const std::vector<LoadedInterface>& loadedInterfaces();
};
