/*
 * Runs no script: it asks PreferencePaneSession whether the source requests a pane and shows that
 * pane. A source that requests none gets kNotHandled, and the message tells the two failures
 * apart.
 */
#include "platform/linux/LinuxScripts.h"

#include "platform/appkit/PreferencePaneSession.h"

int LinuxScripts::runScript(const std::string& source, std::optional<std::string>* result, std::string* message) {
    // errAEEventNotHandled: what a script gets whose target does not understand it.
    constexpr int kNotHandled = -1708;
    auto pane = PreferencePaneSession::paneRequestedBy(source);
    int status = pane ? PreferencePaneSession::show(*pane) : kNotHandled;
    if (status == 0 && result) *result = std::nullopt;
    if (status != 0 && message)
        *message = pane ? "The settings host did not show the pane." : "No application here understands this script.";
    return status;
}
