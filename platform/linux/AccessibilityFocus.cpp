#include "platform/linux/AccessibilityFocus.h"

#include "platform/foundation/RunLoop.h"
#include "platform/linux/DesktopLog.h"
#include "platform/linux/MainLoopBus.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace {

constexpr const char* kLogName = "accessibility";
constexpr const char* kNotFollowed = "; text fields are not followed";

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kFocusEvent = "object:state-changed:focused";
constexpr const char* kFocusMatch =
    "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged',arg0='focused'";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
// The bit of the editable state in the first word of an object's state set, and the extents'
// coordinates relative to the screen.
constexpr uint32_t kStateEditable = 7;
constexpr uint32_t kScreenCoordinates = 0;

std::string reason(sd_bus_message* reply) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    return error && error->message ? error->message : "an unreadable answer";
}

bool failed(sd_bus_message* reply) { return sd_bus_message_is_method_error(reply, nullptr) > 0; }

}  // namespace

AccessibilityFocus::AccessibilityFocus(ScreenRect screenRect) : screenRect_(std::move(screenRect)) {}

AccessibilityFocus::~AccessibilityFocus() { stop(); }

void AccessibilityFocus::setTextFocusHandler(Changed handler) {
    bool wasFollowing = bool(handler_);
    handler_ = std::move(handler);
    if (handler_ && !wasFollowing) start();
    if (!handler_ && wasFollowing) stop();
}

void AccessibilityFocus::start() {
    std::string error;
    sessionBus_ = MainLoopBus::open(MainLoopBus::Kind::Session, &error);
    if (!sessionBus_) {
        desktopLog(kLogName, "no session bus (" + error + ")" + kNotFollowed);
        return;
    }
    sd_bus_call_method_async(sessionBus_->get(), &addressQuery_, kBusName, kBusPath, kBusName, "GetAddress",
                             busCallback<&AccessibilityFocus::addressAnswered>, this, nullptr);
    sessionBus_->flush();
}

void AccessibilityFocus::stop() {
    listening_ = false;
    focused_.reset();
    for (sd_bus_slot** slot : {&addressQuery_, &match_, &registration_, &query_}) *slot = sd_bus_slot_unref(*slot);
    // The call that stops following may come from a callback of one of these buses: they go once
    // it has returned.
    auto buses = std::make_shared<std::pair<std::unique_ptr<MainLoopBus>, std::unique_ptr<MainLoopBus>>>(
        std::move(sessionBus_), std::move(accessibilityBus_));
    if (buses->first || buses->second) RunLoop::main().perform([buses] {});
}

void AccessibilityFocus::addressAnswered(sd_bus_message* reply) {
    addressQuery_ = sd_bus_slot_unref(addressQuery_);
    const char* address = nullptr;
    if (failed(reply) || sd_bus_message_read(reply, "s", &address) <= 0 || !address) {
        desktopLog(kLogName, "no accessibility bus (" + reason(reply) + ")" + kNotFollowed);
        return;
    }
    listen(address);
}

void AccessibilityFocus::listen(const std::string& address) {
    std::string error;
    accessibilityBus_ = MainLoopBus::openAddress(address, &error);
    if (!accessibilityBus_) {
        desktopLog(kLogName, "cannot open the accessibility bus (" + error + ")" + kNotFollowed);
        return;
    }
    accessibilityBus_->setLostHandler([this] {
        listening_ = false;
        focused_.reset();
        desktopLog(kLogName, std::string("lost the accessibility bus") + kNotFollowed);
    });
    sd_bus* bus = accessibilityBus_->get();
    // The match goes out before the registration, so it holds by the time applications send.
    sd_bus_add_match_async(bus, &match_, kFocusMatch, busCallback<&AccessibilityFocus::stateChanged>, nullptr, this);
    sd_bus_call_method_async(bus, &registration_, kRegistry, kRegistryPath, kRegistry, "RegisterEvent",
                             busCallback<&AccessibilityFocus::registrationAnswered>, this, "s", kFocusEvent);
    accessibilityBus_->flush();
}

void AccessibilityFocus::registrationAnswered(sd_bus_message* reply) {
    registration_ = sd_bus_slot_unref(registration_);
    if (failed(reply)) {
        desktopLog(kLogName, "the accessibility registry did not take the focus events (" + reason(reply) + ")" +
                                 kNotFollowed);
        return;
    }
    listening_ = true;
}

void AccessibilityFocus::stateChanged(sd_bus_message* signal) {
    const char* detail = nullptr;
    int32_t gained = 0;
    if (sd_bus_message_read(signal, "si", &detail, &gained) < 0 || !detail || std::strcmp(detail, "focused") != 0)
        return;
    const char* sender = sd_bus_message_get_sender(signal);
    const char* path = sd_bus_message_get_path(signal);
    if (!sender || !path) return;
    Accessible object{sender, path};
    if (gained) {
        focused_ = object;
        ask(kAccessible, "GetState", busCallback<&AccessibilityFocus::stateAnswered>, false);
    } else if (focused_ == object) {
        focused_.reset();
        query_ = sd_bus_slot_unref(query_);
        report({false, std::nullopt});
    }
}

void AccessibilityFocus::ask(const char* interface, const char* member, sd_bus_message_handler_t answered,
                             bool screenCoordinates) {
    query_ = sd_bus_slot_unref(query_);
    if (!focused_ || !accessibilityBus_) return;
    sd_bus* bus = accessibilityBus_->get();
    const char* sender = focused_->sender.c_str();
    const char* path = focused_->path.c_str();
    int r = screenCoordinates ? sd_bus_call_method_async(bus, &query_, sender, path, interface, member, answered, this,
                                                         "u", kScreenCoordinates)
                              : sd_bus_call_method_async(bus, &query_, sender, path, interface, member, answered, this,
                                                         nullptr);
    // A sender or path that is no name or path at all names no object that can take text.
    if (r < 0) {
        report({false, std::nullopt});
        return;
    }
    accessibilityBus_->flush();
}

void AccessibilityFocus::stateAnswered(sd_bus_message* reply) {
    query_ = sd_bus_slot_unref(query_);
    const void* words = nullptr;
    size_t size = 0;
    uint32_t first = 0;
    if (!failed(reply) && sd_bus_message_read_array(reply, 'u', &words, &size) >= 0 && size >= sizeof first)
        std::memcpy(&first, words, sizeof first);
    if (!(first & (1u << kStateEditable))) {
        report({false, std::nullopt});
        return;
    }
    ask(kComponent, "GetExtents", busCallback<&AccessibilityFocus::extentsAnswered>, true);
}

void AccessibilityFocus::extentsAnswered(sd_bus_message* reply) {
    query_ = sd_bus_slot_unref(query_);
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::optional<NSRect> frame;
    if (!failed(reply) && sd_bus_message_read(reply, "(iiii)", &x, &y, &width, &height) > 0 && width > 0 &&
        height > 0)
        frame = screenRect_(x, y, width, height);
    report({true, frame});
}

void AccessibilityFocus::report(TextFocusState state) {
    if (Changed handler = handler_) handler(state);
}
