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
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <functional>

namespace {

// The element the pointer went down on, until it comes up.
struct Press {
    std::weak_ptr<NSView> view;
    std::shared_ptr<NSCell> cell;
};

Press& currentPress() {
    static auto* press = new Press;
    return *press;
}

// Every view of the visible windows that is not hidden (hidden subtrees are skipped whole).
void eachShownView(const std::function<void(const std::shared_ptr<NSView>&)>& visit) {
    std::function<void(const std::shared_ptr<NSView>&)> walk = [&](const std::shared_ptr<NSView>& view) {
        if (!view || view->isHidden()) return;
        visit(view);
        for (const auto& subview : view->subviews()) walk(subview);
    };
    for (const auto& window : NSWindow::allWindows())
        if (window->isVisible()) walk(window->sharedContentView());
}

void eachMenuItem(NSMenu& menu, const std::function<void(const std::shared_ptr<NSMenuItem>&)>& visit) {
    for (const auto& item : menu.itemArray()) {
        if (item->isHidden() || item->isSeparatorItem()) continue;
        visit(item);
        if (item->submenu()) eachMenuItem(*item->submenu(), visit);
    }
}

// Items reached by the titles of a path ("Menu > Submenu > Item"): the path may start with the
// menu's own title or with one of its items.
void matchPath(NSMenu& menu, const std::vector<std::string>& path, size_t at, std::vector<UIElement>& found) {
    if (at >= path.size()) return;
    for (const auto& item : menu.itemArray()) {
        if (item->isHidden() || item->title() != path[at]) continue;
        if (at + 1 == path.size()) found.push_back({nullptr, nullptr, item});
        else if (item->submenu()) matchPath(*item->submenu(), path, at + 1, found);
    }
}

std::vector<std::string> splitPath(std::string_view title) {
    std::vector<std::string> parts;
    const std::string_view separator = " > ";
    size_t start = 0;
    for (size_t at; (at = title.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        parts.emplace_back(title.substr(start, at - start));
    parts.emplace_back(title.substr(start));
    return parts;
}

UILookup single(std::vector<UIElement> found, const std::string& what) {
    std::vector<UIElement> distinct;
    for (auto& element : found)
        if (std::find(distinct.begin(), distinct.end(), element) == distinct.end()) distinct.push_back(element);
    if (distinct.empty()) return {{}, "nothing matches " + what};
    if (distinct.size() > 1) return {{}, std::to_string(distinct.size()) + " controls match " + what};
    return {distinct.front(), ""};
}

// The element's rectangle in its window's coordinates.
NSRect frameInWindow(const UIElement& element) {
    if (!element.view) return {};
    NSRect local = element.view->bounds();
    if (element.cell)
        if (auto* matrix = dynamic_cast<NSMatrix*>(element.view.get())) {
            const auto& cells = matrix->cells();
            auto it = std::find(cells.begin(), cells.end(), element.cell);
            if (it != cells.end()) local = matrix->cellFrameAtIndex(size_t(it - cells.begin()));
        }
    return element.view->convertRectToView(local, nullptr);
}

std::shared_ptr<NSEvent> pointerEvent(NSEventType type, const UIElement& element, bool inside) {
    NSRect r = frameInWindow(element);
    NSPoint p = inside ? NSPoint{NSMidX(r), NSMidY(r)} : NSPoint{NSMaxX(r) + 10, NSMaxY(r) + 10};
    return NSEvent::mouseEventWithType(type, p, 0, Clock::shared().now(), element.view->window());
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
        if (menu && !menu->supermenu() && std::find(menus.begin(), menus.end(), menu) == menus.end())
            menus.push_back(menu);
    };
    if (NSMenu* main = NSApplication::sharedApplication()->mainMenu())
        add(std::static_pointer_cast<NSMenu>(sharedFrom(static_cast<NSObject*>(main))));
    for (const auto& item : NSStatusBar::systemStatusBar()->statusItems()) add(item->sharedMenu());
    for (const auto& interface : NibLoader::loadedInterfaces())
        for (const auto& weak : interface.objects)
            if (auto menu = std::dynamic_pointer_cast<NSMenu>(weak.lock())) add(menu);
    return menus;
}

UILookup UIAutomation::findByTag(long tag) {
    std::vector<UIElement> found;
    eachShownView([&](const std::shared_ptr<NSView>& view) {
        if (view->tag() == tag) found.push_back({view, nullptr, nullptr});
        if (auto* matrix = dynamic_cast<NSMatrix*>(view.get()))
            for (const auto& cell : matrix->cells())
                if (cell->tag() == tag) found.push_back({view, cell, nullptr});
    });
    return single(std::move(found), "tag " + std::to_string(tag));
}

UILookup UIAutomation::findByTitle(std::string_view title) {
    std::vector<UIElement> found;
    std::vector<std::string> path = splitPath(title);
    if (path.size() == 1) {
        eachShownView([&](const std::shared_ptr<NSView>& view) {
            if (auto* button = dynamic_cast<NSButton*>(view.get()); button && button->title() == title)
                found.push_back({view, nullptr, nullptr});
            if (auto* matrix = dynamic_cast<NSMatrix*>(view.get()))
                for (const auto& cell : matrix->cells())
                    if (cell->title() == title) found.push_back({view, cell, nullptr});
        });
        for (const auto& menu : menus())
            eachMenuItem(*menu, [&](const std::shared_ptr<NSMenuItem>& item) {
                if (item->title() == title) found.push_back({nullptr, nullptr, item});
            });
    } else {
        for (const auto& menu : menus()) {
            if (menu->title() == path.front()) matchPath(*menu, path, 1, found);
            matchPath(*menu, path, 0, found);
        }
    }
    return single(std::move(found), "the title \"" + std::string(title) + "\"");
}

UILookup UIAutomation::findByOutlet(std::string_view outlet) {
    std::vector<UIElement> found;
    for (const auto& interface : NibLoader::loadedInterfaces())
        for (const auto& connection : interface.outlets) {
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
    if (window && !window->isVisible()) return "the control's window is not visible";
    if (!currentPress().view.expired()) release(false);
    currentPress() = {element.view, element.cell};
    element.view->mouseDown(pointerEvent(NSLeftMouseDown, element, true).get());
    return {};
}

std::string UIAutomation::drag(bool inside) {
    Press press = currentPress();
    auto view = press.view.lock();
    if (!view) return "nothing is pressed";
    view->mouseDragged(pointerEvent(NSLeftMouseDragged, {view, press.cell, nullptr}, inside).get());
    return {};
}

std::string UIAutomation::release(bool inside) {
    Press press = currentPress();
    currentPress() = {};
    auto view = press.view.lock();
    if (!view) return "nothing is pressed";
    view->mouseUp(pointerEvent(NSLeftMouseUp, {view, press.cell, nullptr}, inside).get());
    return {};
}

std::string UIAutomation::click(const UIElement& element) {
    if (auto item = element.menuItem) {
        std::vector<NSMenu*> chain;
        for (NSMenu* menu = item->menu(); menu; menu = menu->supermenu()) chain.push_back(menu);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->open();
        for (NSMenu* menu : chain) menu->close();
        if (!item->isEnabled()) return "the menu item is disabled";
        return item->performAction() ? std::string() : "the menu item sends no action";
    }
    std::string error = press(element);
    return error.empty() ? release(true) : error;
}

std::string UIAutomation::setValue(const UIElement& element, double value) {
    auto* slider = dynamic_cast<NSSlider*>(element.view.get());
    if (!slider) return "only a slider takes a value";
    if (!slider->isEnabled()) return "the slider is disabled";
    if (slider->isHiddenOrHasHiddenAncestor()) return "the slider is hidden";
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
    if (!element.view) return reading;
    NSView& view = *element.view;
    reading.hidden = view.isHiddenOrHasHiddenAncestor();
    reading.frame = frameInWindow(element);
    if (NSWindow* window = view.window()) reading.window = window->title();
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

void UIAutomation::userResize(NSWindow& window, NSRect frame) { window.setFrame(window.frameForUserResize(frame), true); }

std::shared_ptr<ImageGraphicsContext> UIAutomation::renderWindow(const NSWindow& window, double scale) {
    auto context = ImageGraphicsContext::create(window.frame().size, scale);
    NSRect bounds{{0, 0}, window.frame().size};
    if (const auto& background = window.backgroundColor(); background && background->alphaComponent() > 0) {
        NSGraphicsContext::CurrentScope scope(context);
        background->drawSwatchInRect(bounds);
    }
    if (NSView* content = window.contentView()) content->displayRectIgnoringOpacity(bounds, context.get());
    return context;
}

bool UIAutomation::writeScreenshot(const NSWindow& window, const std::string& pngPath, double scale) {
    return renderWindow(window, scale)->writePNG(pngPath);
}
