/*
 * Moves or shrinks windows into the main screen's visible frame, on request and after each change
 * of screen parameters.
 */
#include "platform/appkit/WindowScreenFit.h"

#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

void WindowScreenFit::watch() {
    // A static's initializer runs once, so later calls add no second observer. The token is never
    // deleted, which keeps it for the process's lifetime.
    static auto* token = new std::shared_ptr<NSObject>(NSNotificationCenter::defaultCenter()->addObserverForName(
        NSApplicationDidChangeScreenParametersNotification, nullptr, [](NSNotification*) { fitAllWindows(); }));
    (void)token;
}

void WindowScreenFit::fitAllWindows() {
    NSRect screen = NSScreen::mainScreen()->visibleFrame();
    for (const auto& window : NSWindow::allWindows()) {
        NSRect fitted = frameFittingScreen(window->frame(), screen);
        if (fitted != window->frame()) window->setFrame(fitted, window->isVisible());
    }
}
