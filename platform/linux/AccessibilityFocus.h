#pragma once
// The text focus of a live session, from its accessibility bus (AT-SPI): the session bus's
// org.a11y.Bus names the bus; on it the registry is asked for every application's
// "object:state-changed:focused" events, and the object that takes the focus is asked for its state
// (editable or not) and, when editable, for its extents on the screen. The focus leaving an
// editable object, or moving to one that is not editable (or cannot be asked), is reported as not
// editable. Nothing waits for a reply: an answer for an object that no longer has the focus is
// dropped. Followed only while a handler is set; without a session bus or an accessibility bus,
// one log line and nothing is reported. Main thread only.
//
// sd-bus on the main run loop (MainLoopBus) rather than the accessibility library: that library
// runs its own main loop and keeps a cache of every application's objects, where this needs two
// calls per focus change.
#include "platform/appkit/TextFocusBackend.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class MainLoopBus;

class AccessibilityFocus final : public TextFocusBackend {
public:
    // A rectangle of the screen in pixels (origin top left) in platform points.
    using ScreenRect = std::function<NSRect(int32_t x, int32_t y, int32_t width, int32_t height)>;
    explicit AccessibilityFocus(ScreenRect screenRect);
    ~AccessibilityFocus() override;
    AccessibilityFocus(const AccessibilityFocus&) = delete;
    AccessibilityFocus& operator=(const AccessibilityFocus&) = delete;

    void setTextFocusHandler(Changed handler) override;

    // The registry has taken the registration: focus changes are heard from now on.
    bool isListening() const { return listening_; }

    // Called by sd-bus.
    void addressAnswered(sd_bus_message* reply);
    void registrationAnswered(sd_bus_message* reply);
    void stateChanged(sd_bus_message* signal);
    void stateAnswered(sd_bus_message* reply);
    void extentsAnswered(sd_bus_message* reply);

private:
    struct Accessible {
        std::string sender, path;
        bool operator==(const Accessible&) const = default;
    };

    void start();
    void stop();
    void listen(const std::string& address);
    // Asks the focused object; `answered` is an sd-bus handler of this object.
    void ask(const char* interface, const char* member, sd_bus_message_handler_t answered, bool screenCoordinates);
    void report(TextFocusState state);

    ScreenRect screenRect_;
    Changed handler_;
    std::unique_ptr<MainLoopBus> sessionBus_;
    std::unique_ptr<MainLoopBus> accessibilityBus_;
    sd_bus_slot* addressQuery_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    sd_bus_slot* registration_ = nullptr;
    sd_bus_slot* query_ = nullptr;         // the one question about the focused object in flight
    std::optional<Accessible> focused_;    // the object that took the focus last, while it has it
    bool listening_ = false;
};
