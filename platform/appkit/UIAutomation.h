#pragma once
// What tests and the desktop see of this process's interface and do to it as a user would: the
// windows and menus, a control found by tag, title or outlet name, a press, hold and release of
// the pointer on it (delivered through the window server, as a desktop's pointer is), a menu item
// chosen, a slider moved to a value, and what a control shows. Main thread only.
#include "platform/foundation/NSGeometry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSCell;
class NSMatrix;
class NSMenu;
class NSMenuItem;
class NSView;
class NSWindow;

// One thing a user can point at: a view (or control), a cell of a matrix, or a menu item.
struct UIElement {
    std::shared_ptr<NSView> view = nullptr;          // the view, or the matrix of a cell
    std::shared_ptr<NSCell> cell = nullptr;          // a matrix cell
    std::shared_ptr<NSMenuItem> menuItem = nullptr;  // a menu item
    explicit operator bool() const { return view || menuItem; }
    bool operator==(const UIElement&) const = default;
};

// A lookup's element, or why there is none (no match, or more than one).
struct UILookup {
    UIElement element;
    std::string error;
    bool ok() const { return error.empty(); }
};

// What an element shows, as `quorva-vm read` prints it.
struct UIReading {
    std::string className;
    std::string title;
    std::string alternateTitle;
    std::string stringValue;
    double value = 0;
    long state = 0;
    bool enabled = true;
    bool hidden = false;  // the view or any superview
    NSRect frame{};       // in its window's coordinates
    std::string window;   // its window's title
    nlohmann::json toJSON() const;
};

class UIAutomation {
public:
    // The process's windows, in creation order.
    static std::vector<std::shared_ptr<NSWindow>> windows();
    // The menus a user can open: the main menu, the status items' menus and the other menus
    // loaded from interface descriptions, each once and without the submenus (which hang below).
    static std::vector<std::shared_ptr<NSMenu>> menus();

    // A control (or matrix cell) with the tag, shown in a visible window. When only a window that
    // is not visible holds one, the error says that the window is hidden.
    static UILookup findByTag(long tag);
    // A control or matrix cell of a visible window with the title, or a menu item of any menu
    // (submenus included); "Menu > Item" names a menu item by the titles on its way. A control
    // only in a window that is not visible is reported as in a hidden window, as for tags.
    static UILookup findByTitle(std::string_view title);
    // The view or menu item held by an outlet of that name in any loaded interface description.
    static UILookup findByOutlet(std::string_view outlet);

    // The pointer goes down on the element (views and matrix cells), moves off or back on, and
    // comes up over it or elsewhere. Errors: nothing to press, a hidden element, an element of a
    // window that is not visible, a release without a press.
    static std::string press(const UIElement& element);
    static std::string drag(bool inside);
    static std::string release(bool inside = true);
    // A press and a release over the element; for a menu item: its menus open, close, and the
    // item's action is sent.
    static std::string click(const UIElement& element);
    // A slider's drag that ends at the value: the value (clamped to the range), then the action.
    static std::string setValue(const UIElement& element, double value);

    static UIReading read(const UIElement& element);

    // A user's resize of the window to the frame, as the minimum size and aspect ratio allow it.
    static void userResize(NSWindow& window, NSRect frame);
};
