/*
 * Hands out one shared screen object whose frame comes from the window server.
 */
#include "platform/appkit/NSScreen.h"

#include "platform/appkit/WindowServer.h"

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
    // Never deleted, so it outlasts static destruction at exit.
    static auto* screen = new std::shared_ptr<NSScreen>(std::make_shared<NSScreen>());
    return *screen;
}

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() { return {mainScreen()}; }

NSRect NSScreen::frame() const { return WindowServer::shared().mainScreenFrame(); }
