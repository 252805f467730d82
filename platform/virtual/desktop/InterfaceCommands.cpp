/*
 * Registers control-server commands that inspect and operate this process's interface. A request
 * is checked, its control is looked up through UIAutomation, and the action's result goes back as
 * JSON. Malformed requests throw std::invalid_argument, while a failed lookup or action throws
 * ControlError with the reason. Press and release are separate requests, so the pressed control is
 * remembered between them in held().
 */
#include "platform/virtual/desktop/InterfaceCommands.h"

#include "platform/appkit/UIAutomation.h"
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/ControlServer.h"
#include "platform/virtual/desktop/VirtualStatusBar.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"

#include <optional>
#include <stdexcept>
#include <utility>

using nlohmann::json;

namespace {

// The control a request names by exactly one of tag, title or outlet.
UIElement control(const json& request) {
    // Counts the keys present, so a request with none and a request with two are both refused
    // instead of one key silently winning.
    int given = int(request.contains("tag")) + int(request.contains("title")) + int(request.contains("outlet"));
    if (given != 1) throw std::invalid_argument("name the control by one of tag, title or outlet");
    UILookup lookup;
    if (auto tag = request.find("tag"); tag != request.end()) {
        // A fractional number such as 3.5 is refused here, because get<long> would cut it to 3 and
        // find another control.
        if (!tag->is_number_integer()) throw std::invalid_argument("'tag' is not a whole number");
        lookup = UIAutomation::findByTag(tag->get<long>());
    } else if (request.contains("title")) {
        lookup = UIAutomation::findByTitle(request.at("title").get<std::string>());
    } else {
        lookup = UIAutomation::findByOutlet(request.at("outlet").get<std::string>());
    }
    if (!lookup.ok()) throw ControlError(lookup.error);
    return lookup.element;
}

void check(const std::string& error) {
    if (!error.empty()) throw ControlError(error);
}

// The control held by a press command, until its release.
UIElement& held() {
    // Allocated once and never destroyed, so it stays usable during exit. It starts as an empty
    // element, which means that nothing is held.
    static auto* element = new UIElement;
    return *element;
}

json windows() {
    json list = json::array();
    for (const auto& w : VirtualWindowServer::shared()->windows()) list.push_back(VirtualWindowServer::describe(w.window));
    return {{"windows", list}};
}

json screenshot(const json& request) {
    std::optional<std::string> title;
    if (request.contains("title")) title = request.at("title").get<std::string>();
    double scale = request.value("scale", 1.0);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(scale >= 1 && scale <= 4)) throw std::invalid_argument("'scale' is not a number from 1 to 4");
    json list = json::array();
    for (const auto& w : VirtualWindowServer::shared()->windows()) {
        // With a title, windows of exactly that title are taken even when not visible; without
        // one, only visible windows are.
        if (title ? w.window.title != *title : !w.window.visible) continue;
        auto image = WindowDrawing::image(w.window.windowNumber, scale);
        if (!image) continue;
        json entry = VirtualWindowServer::describe(w.window);
        // The stacking stamp goes along because the pictures are separate, and whoever combines
        // them needs it to order windows of the same level.
        entry["order"] = w.order;
        entry["png"] = base64Encode(image->pngData());
        list.push_back(std::move(entry));
    }
    json items = json::array();
    for (const auto& item : VirtualStatusBar::shared().items()) items.push_back(VirtualStatusBar::picture(item, scale));
    return {{"windows", list}, {"statusItems", items}};
}

}  // namespace

void registerInterfaceCommands() {
    ControlServer& server = ControlServer::shared();
    server.registerCommand("windows", [](const json&) { return windows(); });
    auto tap = [](const json& request) {
        check(UIAutomation::click(control(request)));
        return json::object();
    };
    server.registerCommand("tap", tap);
    server.registerCommand("click", tap);
    server.registerCommand("press", [](const json& request) {
        UIElement element = control(request);
        // check throws when the press fails, so held() changes only after a press that worked.
        check(UIAutomation::press(element));
        held() = element;
        return json::object();
    });
    server.registerCommand("release", [](const json& request) {
        // Takes the held control and leaves held() empty, so a completed release does not leave a
        // stale control for the next one.
        UIElement pressed = std::exchange(held(), UIElement{});
        if (request.contains("tag") || request.contains("title") || request.contains("outlet")) {
            UIElement named = control(request);
            // Naming the control is optional. When one is named while another is held, the held
            // one is put back and the request fails, so a correct release can still follow. With
            // nothing held, the name must resolve but is not compared.
            if (pressed && named != pressed) {
                held() = pressed;
                throw ControlError("that control is not the one pressed");
            }
        }
        check(UIAutomation::release(true));
        return json::object();
    });
    server.registerCommand("set-value", [](const json& request) {
        auto value = request.find("value");
        // A missing value and one of another type give the same error; whole numbers pass and are
        // converted to double.
        if (value == request.end() || !value->is_number()) throw std::invalid_argument("'value' is not a number");
        check(UIAutomation::setValue(control(request), value->get<double>()));
        return json::object();
    });
    server.registerCommand("read", [](const json& request) {
        return json{{"reading", UIAutomation::read(control(request)).toJSON()}};
    });
    server.registerCommand("screenshot", screenshot);
}
