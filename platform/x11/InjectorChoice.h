#pragma once
// How the live desktop types, chosen once as the backend opens: QUORVA_INJECTOR=xtest|uinput;
// unset, the uinput virtual keyboard on a Wayland session (WAYLAND_DISPLAY set), where XTest reaches
// X applications only, when the device can be made, else XTest. On a Wayland session without the
// device, a notice says so and how to allow it, and XTest types. An unknown name, or uinput named
// and not to be had, is an error: the backend does not start.
#include "platform/linux/UinputInjector.h"

#include <memory>
#include <string>

struct InjectorChoice {
    std::unique_ptr<UinputInjector> uinput;  // made when chosen; else XTest types
    std::string notice;                      // one line for the log, or empty
    std::string error;                       // why the backend cannot start, or empty
};

// The choice for the variable's value and WAYLAND_DISPLAY's (either may be null); the device is
// made through the calls, and tried only when uinput is asked for or the session is Wayland's.
InjectorChoice chooseInjector(const char* injectorVariable, const char* waylandDisplay, UinputCalls& calls);
