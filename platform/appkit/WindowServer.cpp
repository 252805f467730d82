/*
 * Chooses the window server in use and hands the desktop's pointer events to the window with the
 * given number.
 */
#include "platform/appkit/WindowServer.h"

#include "platform/appkit/NSWindow.h"
#include "platform/backend/BackendSlot.h"
#include "platform/foundation/Clock.h"

namespace {

constinit BackendSlot<WindowServer> serverSlot{&Backend::windowServer};

// Keeps an installed server alive while the slot points at it.
std::shared_ptr<WindowServer>& installedServer() {
    static auto* server = new std::shared_ptr<WindowServer>;
    return *server;
}

}  // namespace

bool WindowSnapshot::takesInputFocus() const {
    // All three must hold: a titled panel that can become key still gives false if its mask has
    // the non-activating bit.
    return canBecomeKey && (styleMask & NSTitledWindowMask) && !(styleMask & NSNonactivatingPanelMask);
}

WindowServer& WindowServer::shared() { return serverSlot.current(); }

void WindowServer::install(std::shared_ptr<WindowServer> server) {
    // The slot is switched first, because the next line may destroy the previous server.
    serverSlot.install(server.get());
    installedServer() = std::move(server);
}

bool WindowServer::deliverPointerEvent(long windowNumber, NSEventType type, NSPoint locationInWindow) {
    for (const auto& window : NSWindow::allWindows()) {
        if (window->windowNumber() != windowNumber) continue;
        // A hidden window gets no event, and the caller sees false, as for an unknown number.
        if (!window->isVisible()) return false;
        auto event = NSEvent::mouseEventWithType(type, locationInWindow, 0, Clock::shared().now(), window.get());
        window->sendEvent(event.get());
        return true;
    }
    return false;
}
