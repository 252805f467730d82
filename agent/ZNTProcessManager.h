#pragma once
// The front-process tracker: follows the system's application switches, hides the keyboard panel
// when the screen saver comes to the front, and remembers which application was last in front so
// that the keyboard knows when the login window is up. One per process, made at launch; main thread.
#include "platform/carbon/CarbonEvents.h"
#include "platform/foundation/NSObject.h"

#include <optional>
#include <string>
#include <string_view>

// The Carbon handler for kEventAppFrontSwitched; always answers noErr.
OSStatus appChanged(EventHandlerCallRef handlerCallRef, EventRef event, void* userData);

class ZNTProcessManager : public NSObject {
public:
    // The login window's process, as the process manager names it.
    static constexpr std::string_view kLoginWindowProcessName = "loginwindow";

    // Created on first use, safely from any thread, never destroyed; creating it installs appChanged
    // on the application event target for good.
    static ZNTProcessManager* manager();

    // The application last recorded in front, or none (also when its name was not UTF-8).
    const std::optional<std::string>& lastProcessName() const;
    void setLastProcessName(std::optional<std::string> name);

    ZNTProcessManager();
};
