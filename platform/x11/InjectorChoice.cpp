/*
 * Picks the way keys are typed from two environment values handed in by the caller. An unknown
 * name is turned away first, XTest returns early without touching any device, and only what is
 * left tries to open uinput.
 */
#include "platform/x11/InjectorChoice.h"

#include <string_view>

namespace {

constexpr std::string_view kHowToAllow =
    "to type into every application, let the seat's user open /dev/uinput: install the udev rule "
    "70-quorva-uinput.rules (make install and the package put it in lib/udev/rules.d), then run "
    "'sudo udevadm trigger --sysname-match=uinput' or restart";

}  // namespace

InjectorChoice chooseInjector(const char* injectorVariable, const char* waylandDisplay, UinputCalls& calls) {
    std::string_view name = injectorVariable ? injectorVariable : "";
    // An empty value counts as unset, as it does for the injector's name above.
    bool wayland = waylandDisplay && *waylandDisplay;
    InjectorChoice choice;
    if (!name.empty() && name != "xtest" && name != "uinput") {
        choice.error = "unknown injector \"" + std::string(name) + "\" in QUORVA_INJECTOR (injectors: xtest, uinput)";
        return choice;
    }
    if (name == "xtest" || (name.empty() && !wayland)) return choice;
    std::string reason;
    choice.uinput = UinputInjector::open(calls, &reason);
    if (choice.uinput) return choice;
    // With no name given, only a Wayland session gets this far, so a notice is enough there.
    if (name == "uinput")
        choice.error = "QUORVA_INJECTOR=uinput, but " + reason + "; " + std::string(kHowToAllow);
    else
        choice.notice = "x11: on this Wayland session typing reaches X applications only (" + reason + "); " +
                        std::string(kHowToAllow);
    return choice;
}
