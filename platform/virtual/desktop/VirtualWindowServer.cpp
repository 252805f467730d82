/*
 * Keeps the last known state of each window of this process, records an event when what it reports
 * has changed, and draws the desktop from what it keeps. Every change comes in through
 * windowDidChange, which also stamps a window's place in the stacking order. Listing sorts copies
 * by that order, and drawDesktop adds each visible window's picture and the menu bar. The pointer,
 * the front process and the displays belong to the machine, so those methods pass straight through
 * to it.
 */
#include "platform/virtual/desktop/VirtualWindowServer.h"

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/virtual/VirtualMachine.h"
#include "platform/virtual/desktop/InterfaceCommands.h"
#include "platform/virtual/desktop/VirtualStatusBar.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Stacking stamps order windows across the processes of one machine, so they come from the
// system-wide monotonic clock; within this process they strictly increase. They are an order, not
// a time that anything reads.
uint64_t nextStackingStamp() {
    static uint64_t last = 0;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    uint64_t now = uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
    // Two calls that read the same clock value still differ: with last at 500 and now at 500 the
    // stamp is 501.
    last = std::max(last + 1, now);
    return last;
}

// What a window event reports; the window number only tells windows apart.
bool sameAppearance(const WindowSnapshot& a, const WindowSnapshot& b) {
    return a.title == b.title && a.frame == b.frame && a.alpha == b.alpha && a.level == b.level &&
           a.visible == b.visible && a.key == b.key;
}

}  // namespace

const std::shared_ptr<VirtualWindowServer>& VirtualWindowServer::shared() {
    // The initialiser runs once, on the first call, so the commands are registered a single time.
    static auto* server = [] {
        // The desktop's tools reach the windows through this process's control socket.
        registerInterfaceCommands();
        return new std::shared_ptr<VirtualWindowServer>(std::make_shared<VirtualWindowServer>(VirtualMachine::shared()));
    }();  // never destroyed: windows outlive exit
    return *server;
}

nlohmann::json VirtualWindowServer::describe(const WindowSnapshot& w) {
    const NSRect& f = w.frame;
    return {{"number", w.windowNumber},
            {"title", w.title},
            {"frame", {jsonNumber(f.origin.x), jsonNumber(f.origin.y), jsonNumber(f.size.width), jsonNumber(f.size.height)}},
            {"alpha", jsonNumber(w.alpha)},
            {"level", w.level},
            {"visible", w.visible},
            {"key", w.key}};
}

void VirtualWindowServer::record(const WindowSnapshot& window) {
    machine_.events().record("window", describe(window));
}

void VirtualWindowServer::windowDidChange(const WindowSnapshot& window, WindowChange change) {
    machine_.attach();
    if (change == WindowChange::Closed) {
        auto it = windows_.find(window.windowNumber);
        // Closing a window that was never reported, or was already closed, records nothing.
        if (it == windows_.end()) return;
        // Copied because erasing destroys the entry, and the final event still needs its title and
        // frame.
        WindowSnapshot last = it->second.window;
        windows_.erase(it);
        // A window destroyed while shown leaves the desktop now.
        if (last.visible || last.key) {
            // The last event shows the window as neither visible nor key. A window already hidden
            // and not key goes without an event, as nothing on the desktop changes.
            last.visible = last.key = false;
            record(last);
        }
        return;
    }
    // A known window keeps its old snapshot here, so that it can be compared below. A new one
    // starts with order 0 until it is shown.
    auto [it, added] = windows_.try_emplace(window.windowNumber, DesktopWindow{window, 0, nullptr});
    DesktopWindow& known = it->second;
    bool changed = added || !sameAppearance(known.window, window);
    // Only showing or reordering a visible window gives it a new stamp; moving or retitling leaves
    // its place. The stamp is no part of sameAppearance, so coming to the front alone records no
    // event.
    if ((change == WindowChange::Visibility || change == WindowChange::Order) && window.visible)
        known.order = nextStackingStamp();
    // Must follow the comparison, which needs the previous snapshot.
    known.window = window;
    if (changed) record(window);
}

NSPoint VirtualWindowServer::mouseLocation() const { return machine_.desktop().mouseLocation(); }

void VirtualWindowServer::movePointer(NSPoint location) { machine_.desktop().setMouseLocation(location); }

void VirtualWindowServer::activateApplication() {
    // The front process matters only on a machine that is shared; otherwise the call does nothing.
    if (machine_.isShared()) machine_.desktop().setFrontProcess(int32_t(getpid()));
}

NSRect VirtualWindowServer::mainScreenFrame() const {
    auto displays = machine_.presentedDisplays();
    auto main = std::find_if(displays.begin(), displays.end(), [](const DisplayState& d) { return d.main; });
    // Without a display marked main the first one serves, and without any display the frame is
    // empty.
    if (main == displays.end()) main = displays.begin();
    if (main == displays.end()) return {};
    return NSMakeRect(0, 0, main->rotatedWidth(), main->rotatedHeight());
}

std::vector<DesktopWindow> VirtualWindowServer::windows() const {
    std::vector<DesktopWindow> out;
    for (const auto& [number, window] : windows_) out.push_back(window);
    // The stamps decide the order here, not the order in which the windows are stored.
    DesktopPicture::sortBackToFront(out);
    return out;
}

std::shared_ptr<ImageGraphicsContext> VirtualWindowServer::drawDesktop() const {
    std::vector<DesktopWindow> shown;
    for (auto window : windows()) {
        if (!window.window.visible) continue;
        // The picture is set on the copy, so the stored windows hold no image. A window without
        // one is still passed on for drawing.
        if (auto image = WindowDrawing::image(window.window.windowNumber)) window.picture = image->makeImage();
        shown.push_back(std::move(window));
    }
    // Only this process's status items are shown, though the front application's name comes from
    // the machine's desktop.
    MenuBarContents menuBar{machine_.desktop().frontApplication(), VirtualStatusBar::shared().items()};
    return DesktopPicture::draw(mainScreenFrame().size, std::move(shown), std::move(menuBar));
}
