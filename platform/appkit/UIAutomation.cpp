/*
 * Finds views, matrix cells and menu items of this process, acts on them as a user would and reads
 * what they show. The find methods collect candidates and insist on exactly one; the resulting
 * UIElement then goes to press, click, setValue or read. A press is remembered in one process-wide
 * record, which drag and release use instead of taking an element, so they only work after a
 * press. Pointer actions go out through the window server, while a menu item is opened, closed and
 * triggered through its menus or the status bar.
 */
#include "platform/appkit/UIAutomation.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSProgressIndicator.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibLoader.h"
#include "platform/appkit/WindowServer.h"

#include <algorithm>
#include <functional>

namespace {

// The element the pointer went down on, until it comes up.
struct Press {
    // Held weakly, so a press doesn't keep its view alive; if the view goes away before the
    // release, drag and release answer that nothing is pressed.
    std::weak_ptr<NSView> view;
    std::shared_ptr<NSCell> cell;
};

Press& currentPress() {
    static auto* press = new Press;
    return *press;
}

using ViewVisitor = std::function<void(const std::shared_ptr<NSView>&)>;

// Every view that is not hidden (hidden subtrees are skipped whole) of the visible windows, or of
// the windows that are not visible.
void eachShownView(const ViewVisitor& visit, bool inVisibleWindows = true) {
    // Held in a std::function captured by reference, so that the lambda can call itself for the
    // subviews.
    std::function<void(const std::shared_ptr<NSView>&)> walk = [&](const std::shared_ptr<NSView>& view) {
        if (!view || view->isHidden()) return;
        visit(view);
        for (const auto& subview : view->subviews()) walk(subview);
    };
    for (const auto& window : NSWindow::allWindows())
        if (window->isVisible() == inVisibleWindows) walk(window->sharedContentView());
}

void eachMenuItem(NSMenu& menu, const std::function<void(const std::shared_ptr<NSMenuItem>&)>& visit) {
    for (const auto& item : menu.itemArray()) {
        // A hidden item is skipped together with its whole submenu; a disabled one is still
        // visited, and chooseMenuItem refuses it later.
        if (item->isHidden() || item->isSeparatorItem()) continue;
        visit(item);
        if (item->submenu()) eachMenuItem(*item->submenu(), visit);
    }
}

// Items reached by the titles of a path ("Menu > Submenu > Item"): the path may start with the
// menu's own title or with one of its items.
void matchPath(NSMenu& menu, const std::vector<std::string>& path, size_t at, std::vector<UIElement>& found) {
    // `at` is the index of the title to match at this depth. For {"File", "Recent", "Clear"} the
    // item "File" is matched at 0, "Recent" in its submenu at 1, and "Clear" is collected at 2
    // because it is the last part.
    if (at >= path.size()) return;
    for (const auto& item : menu.itemArray()) {
        // The loop goes on after a match, so siblings with equal titles are all followed and the
        // ambiguity shows up in single.
        if (item->isHidden() || item->title() != path[at]) continue;
        if (at + 1 == path.size()) found.push_back({nullptr, nullptr, item});
        else if (item->submenu()) matchPath(*item->submenu(), path, at + 1, found);
    }
}

// Splits only at " > " with its spaces: "File > Open" gives "File" and "Open", while "A>B" stays
// one part. The rest after the last separator is always added, so the result has at least one
// part, even for an empty title.
std::vector<std::string> splitPath(std::string_view title) {
    std::vector<std::string> parts;
    const std::string_view separator = " > ";
    size_t start = 0;
    for (size_t at; (at = title.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        parts.emplace_back(title.substr(start, at - start));
    parts.emplace_back(title.substr(start));
    return parts;
}

// Reduces the candidates to one element or an error. Equal elements, meaning the same view, cell
// and menu item pointers, count once, so a control reached by two routes is not ambiguous.
UILookup single(std::vector<UIElement> found, const std::string& what) {
    std::vector<UIElement> distinct;
    for (auto& element : found)
        if (std::find(distinct.begin(), distinct.end(), element) == distinct.end()) distinct.push_back(element);
    if (distinct.empty()) return {{}, "nothing matches " + what};
    if (distinct.size() > 1) return {{}, std::to_string(distinct.size()) + " controls match " + what};
    return {distinct.front(), ""};
}

// The one match among the shown views of the visible windows (and `others`, the menus' items).
// When there is none but a window that is not visible holds one, the user hears that the window
// is hidden: the control exists, it only cannot be reached now.
UILookup singleShown(const std::function<void(const std::shared_ptr<NSView>&, std::vector<UIElement>&)>& match,
                     std::vector<UIElement> others, const std::string& what) {
    std::vector<UIElement> found = std::move(others);
    eachShownView([&](const std::shared_ptr<NSView>& view) { match(view, found); });
    // Any match so far, a menu item included, settles the result here; hidden windows are searched
    // only to explain a complete miss.
    if (!found.empty()) return single(std::move(found), what);
    std::vector<UIElement> inHiddenWindows;
    eachShownView([&](const std::shared_ptr<NSView>& view) { match(view, inHiddenWindows); }, false);
    if (inHiddenWindows.empty()) return single({}, what);
    // This relies on `match` filling in the view of each element it adds, as the matchers of
    // findByTag and findByTitle do.
    NSWindow* window = inHiddenWindows.front().view->window();
    return {{}, "the window is hidden: \"" + (window ? window->title() : std::string()) + "\" holds " + what};
}

// The element's rectangle in its window's coordinates.
NSRect frameInWindow(const UIElement& element) {
    if (!element.view) return {};
    NSRect local = element.view->bounds();
    if (element.cell)
        if (auto* matrix = dynamic_cast<NSMatrix*>(element.view.get())) {
            const auto& cells = matrix->cells();
            auto it = std::find(cells.begin(), cells.end(), element.cell);
            // The cell's position in the matrix selects its frame. A cell that is no longer in the
            // matrix leaves the rectangle at the whole matrix's bounds.
            if (it != cells.end()) local = matrix->cellFrameAtIndex(size_t(it - cells.begin()));
        }
    return element.view->convertRectToView(local, nullptr);
}

// The user's pointer over the element's middle (or just off it), as the desktop delivers it: the
// desktop's pointer moves there, and the window gets the event through the window server.
void point(NSEventType type, const UIElement& element, bool inside) {
    // The element must have a view that is in a window; press, drag and release check this before
    // they call.
    NSWindow* window = element.view->window();
    NSRect r = frameInWindow(element);
    // For a rectangle at (20, 30) of size 100 by 40, inside gives the middle (70, 50), and outside
    // gives (130, 80), 10 points beyond the far corner on both axes.
    NSPoint p = inside ? NSPoint{NSMidX(r), NSMidY(r)} : NSPoint{NSMaxX(r) + 10, NSMaxY(r) + 10};
    NSRect frame = window->frame();
    // The desktop's pointer takes screen coordinates, so the window's origin is added: (70, 50) in
    // a window at (200, 100) becomes (270, 150). The event itself keeps window coordinates. Moving
    // first lets code that asks for the pointer during the event find it in the new place.
    WindowServer::shared().movePointer({frame.origin.x + p.x, frame.origin.y + p.y});
    WindowServer::deliverPointerEvent(window->windowNumber(), type, p);
}

// The status item whose menu is `menu`, or nullptr.
NSStatusItem* statusItemWithMenu(const NSMenu* menu) {
    for (const auto& item : NSStatusBar::systemStatusBar()->statusItems())
        if (item->menu() == menu) return item.get();
    return nullptr;
}

// The item of the menu above that holds `submenu`.
NSMenuItem* holderOf(const NSMenu& submenu) {
    if (NSMenu* above = submenu.supermenu())
        for (const auto& item : above->itemArray())
            if (item->submenu() == &submenu) return item.get();
    return nullptr;
}

// A user's choice of a menu item: the menus on its way open, close again, and the item's action
// runs. A status item's menu goes through the status bar's incoming half, as the desktop's would.
std::string chooseMenuItem(NSMenuItem& item) {
    std::vector<NSMenu*> chain;  // the item's menu first, the top menu last
    for (NSMenu* menu = item.menu(); menu; menu = menu->supermenu()) chain.push_back(menu);
    if (chain.empty()) return "the menu item is in no menu";
    // Only the top menu of the chain can tell whether the item belongs to a status item, since
    // submenus hang below it.
    NSStatusItem* status = statusItemWithMenu(chain.back());
    auto entryOf = [](NSMenu* menu) {
        NSMenuItem* holder = holderOf(*menu);
        // A submenu is named to the status bar by the identifier of the item that holds it; 0
        // stands for the top menu, which no item holds.
        return holder ? holder->identifier() : 0u;
    };
    // The chain is walked backwards to open from the top menu down to the item's own, and forwards
    // to close from the innermost out. For Item in Recent in File, the order is open File, open
    // Recent, close Recent, close File.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (status) NSStatusBar::systemStatusBar()->menuWillOpen(status->identifier(), entryOf(*it));
        else (*it)->open();
    }
    for (NSMenu* menu : chain) {
        if (status) NSStatusBar::systemStatusBar()->menuDidClose(status->identifier(), entryOf(menu));
        else menu->close();
    }
    // Asked only after the menus have opened, so that a change of state made while they open is
    // taken into account.
    if (!item.isEnabled()) return "the menu item is disabled";
    bool sent = status ? NSStatusBar::systemStatusBar()->chooseMenuEntry(status->identifier(), item.identifier())
                       : item.performAction();
    return sent ? std::string() : "the menu item sends no action";
}

}  // namespace

nlohmann::json UIReading::toJSON() const {
    return {{"class", className},
            {"title", title},
            {"alternateTitle", alternateTitle},
            {"stringValue", stringValue},
            {"value", value},
            {"state", state},
            {"enabled", enabled},
            {"hidden", hidden},
            {"frame", {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}},
            {"window", window}};
}

std::vector<std::shared_ptr<NSWindow>> UIAutomation::windows() { return NSWindow::allWindows(); }

std::vector<std::shared_ptr<NSMenu>> UIAutomation::menus() {
    std::vector<std::shared_ptr<NSMenu>> menus;
    auto add = [&](const std::shared_ptr<NSMenu>& menu) {
        // A menu with a supermenu is left out because it is reached from there. The search for
        // duplicates is needed since the main menu or a status item's menu can also be among the
        // objects of a loaded interface.
        if (menu && !menu->supermenu() && std::find(menus.begin(), menus.end(), menu) == menus.end())
            menus.push_back(menu);
    };
    if (NSMenu* main = NSApplication::sharedApplication()->mainMenu())
        add(std::static_pointer_cast<NSMenu>(sharedFrom(static_cast<NSObject*>(main))));
    for (const auto& item : NSStatusBar::systemStatusBar()->statusItems()) add(item->sharedMenu());
    // Interface objects are held weakly; one that is already gone locks to null, fails the cast
    // and is passed over.
    for (const auto& interface : NibLoader::loadedInterfaces())
        for (const auto& weak : interface.objects)
            if (auto menu = std::dynamic_pointer_cast<NSMenu>(weak.lock())) add(menu);
    return menus;
}

UILookup UIAutomation::findByTag(long tag) {
    auto match = [tag](const std::shared_ptr<NSView>& view, std::vector<UIElement>& found) {
        if (view->tag() == tag) found.push_back({view, nullptr, nullptr});
        // A matrix and its cells are separate elements. If a matrix with tag 5 also holds a cell
        // with tag 5, the lookup fails with "2 controls match tag 5".
        if (auto* matrix = dynamic_cast<NSMatrix*>(view.get()))
            for (const auto& cell : matrix->cells())
                if (cell->tag() == tag) found.push_back({view, cell, nullptr});
    };
    return singleShown(match, {}, "tag " + std::to_string(tag));
}

UILookup UIAutomation::findByTitle(std::string_view title) {
    std::vector<UIElement> found;
    std::vector<std::string> path = splitPath(title);
    const std::string what = "the title \"" + std::string(title) + "\"";
    // A title containing " > " is taken as a menu path only: this branch returns before views are
    // looked at, so a button with such a title is not found here.
    if (path.size() > 1) {
        for (const auto& menu : menus()) {
            // The first part may name the menu itself, so matching starts at part 1, or an item in
            // it, so matching also starts at part 0. An item found both ways is counted once by
            // single.
            if (menu->title() == path.front()) matchPath(*menu, path, 1, found);
            matchPath(*menu, path, 0, found);
        }
        return single(std::move(found), what);
    }
    for (const auto& menu : menus())
        eachMenuItem(*menu, [&](const std::shared_ptr<NSMenuItem>& item) {
            if (item->title() == title) found.push_back({nullptr, nullptr, item});
        });
    auto match = [title](const std::shared_ptr<NSView>& view, std::vector<UIElement>& found) {
        // Of the views themselves, only buttons are matched by title; a box's title, for instance,
        // is not looked at.
        if (auto* button = dynamic_cast<NSButton*>(view.get()); button && button->title() == title)
            found.push_back({view, nullptr, nullptr});
        if (auto* matrix = dynamic_cast<NSMatrix*>(view.get()))
            for (const auto& cell : matrix->cells())
                if (cell->title() == title) found.push_back({view, cell, nullptr});
    };
    return singleShown(match, std::move(found), what);
}

UILookup UIAutomation::findByOutlet(std::string_view outlet) {
    std::vector<UIElement> found;
    // Visibility plays no part in this lookup, so a hidden view or one in a hidden window is
    // returned as well; press is what refuses it.
    for (const auto& interface : NibLoader::loadedInterfaces())
        for (const auto& connection : interface.outlets) {
            // An outlet whose holder is gone no longer counts, even if the object it pointed to
            // still lives.
            if (connection.name != outlet || connection.holder.expired()) continue;
            auto value = connection.value.lock();
            if (auto view = std::dynamic_pointer_cast<NSView>(value)) found.push_back({view, nullptr, nullptr});
            else if (auto item = std::dynamic_pointer_cast<NSMenuItem>(value)) found.push_back({nullptr, nullptr, item});
        }
    return single(std::move(found), "the outlet \"" + std::string(outlet) + "\"");
}

std::string UIAutomation::press(const UIElement& element) {
    if (!element.view) return element.menuItem ? "a menu item is clicked, not pressed" : "nothing to press";
    if (element.view->isHiddenOrHasHiddenAncestor()) return "the control is hidden";
    NSWindow* window = element.view->window();
    if (!window) return "the control is in no window";
    if (!window->isVisible()) return "the control's window is not visible";
    // There is one pointer, so a press still open is ended first, off its element, before the new
    // one replaces it.
    if (!currentPress().view.expired()) release(false);
    // Recorded before the event is sent, so code that runs in response to the mouse-down can
    // already drag or release.
    currentPress() = {element.view, element.cell};
    point(NSLeftMouseDown, element, true);
    return {};
}

std::string UIAutomation::drag(bool inside) {
    Press press = currentPress();
    // The lock keeps the view alive while the event is handled. The record stays in place, so
    // several drags can follow one press.
    auto view = press.view.lock();
    if (!view || !view->window()) return "nothing is pressed";
    point(NSLeftMouseDragged, {view, press.cell, nullptr}, inside);
    return {};
}

std::string UIAutomation::release(bool inside) {
    Press press = currentPress();
    // Cleared before the mouse-up goes out: an action it triggers may press another element, and
    // clearing afterwards would wipe that new press.
    currentPress() = {};
    auto view = press.view.lock();
    if (!view || !view->window()) return "nothing is pressed";
    point(NSLeftMouseUp, {view, press.cell, nullptr}, inside);
    return {};
}

std::string UIAutomation::click(const UIElement& element) {
    if (element.menuItem) return chooseMenuItem(*element.menuItem);
    std::string error = press(element);
    // A failed press recorded nothing new, so its error is returned without a release.
    return error.empty() ? release(true) : error;
}

std::string UIAutomation::setValue(const UIElement& element, double value) {
    // The cast of a null view gives null, so a menu item or an empty element ends in the same
    // error as a view of another class.
    auto* slider = dynamic_cast<NSSlider*>(element.view.get());
    if (!slider) return "only a slider takes a value";
    if (!slider->isEnabled()) return "the slider is disabled";
    if (slider->isHiddenOrHasHiddenAncestor()) return "the slider is hidden";
    // The value is set before the action is sent, because the action's receiver may read it from
    // the slider. No pointer events are involved.
    slider->setDoubleValue(value);
    slider->sendAction(slider->action(), slider->target().get());
    return {};
}

UIReading UIAutomation::read(const UIElement& element) {
    UIReading reading;
    if (auto item = element.menuItem) {
        reading.className = item->className();
        reading.title = item->title();
        reading.stringValue = item->title();
        reading.state = item->state();
        reading.value = double(item->state());
        reading.enabled = item->isEnabled();
        reading.hidden = item->isHidden();
        return reading;
    }
    // An empty element gives the default reading, which says enabled and not hidden, so callers
    // should test the element first.
    if (!element.view) return reading;
    NSView& view = *element.view;
    reading.hidden = view.isHiddenOrHasHiddenAncestor();
    reading.frame = frameInWindow(element);
    if (NSWindow* window = view.window()) reading.window = window->title();
    // A matrix cell is read in place of its matrix, but the hidden flag and window title above
    // come from the matrix, and the frame is the cell's own.
    if (NSCell* cell = element.cell.get()) {
        auto* buttonCell = dynamic_cast<NSButtonCell*>(cell);
        reading.className = cell->className();
        reading.title = cell->title();
        reading.alternateTitle = buttonCell ? buttonCell->alternateTitle() : "";
        reading.state = cell->state();
        reading.value = double(cell->state());
        reading.stringValue = std::to_string(cell->state());
        reading.enabled = cell->isEnabled();
        return reading;
    }
    reading.className = view.className();
    // What all controls share is read first; the branches below then replace the parts that mean
    // something else for their class. Their order matters, as a later assignment wins: a button
    // that is on ends with value 1 and stringValue "1".
    if (auto* control = dynamic_cast<NSControl*>(&view)) {
        reading.enabled = control->isEnabled();
        reading.state = control->state();
        reading.stringValue = control->stringValue();
        reading.value = control->doubleValue();
    }
    if (auto* button = dynamic_cast<NSButton*>(&view)) {
        reading.title = button->title();
        reading.alternateTitle = button->alternateTitle();
        // A button's value is its state.
        reading.value = double(button->state());
        reading.stringValue = std::to_string(button->state());
    } else if (auto* matrix = dynamic_cast<NSMatrix*>(&view)) {
        // A matrix reports its selected cell: the tag as value, and that cell's state and title.
        // Without a selection the state is 0 and the title stays empty.
        reading.value = double(matrix->selectedTag());
        reading.state = matrix->selectedCell() ? matrix->selectedCell()->state() : 0;
        if (NSCell* selected = matrix->selectedCell()) reading.title = selected->title();
    } else if (auto* box = dynamic_cast<NSBox*>(&view)) {
        reading.title = box->title();
    } else if (auto* progress = dynamic_cast<NSProgressIndicator*>(&view)) {
        reading.value = progress->doubleValue();
        reading.state = progress->isAnimating() ? 1 : 0;
    }
    return reading;
}

// The requested frame is first adjusted by the window's own resize rules, so the window may end up
// with another size than asked for.
void UIAutomation::userResize(NSWindow& window, NSRect frame) { window.setFrame(window.frameForUserResize(frame), true); }
