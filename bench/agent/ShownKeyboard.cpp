/*
 * Builds the benchmarks' one keyboard: it installs the counting window server, loads the
 * controller from the built bundle and puts its view into a borderless panel over the background
 * view. The window server passes window changes and screen queries on to the virtual desktop's
 * own. If a step fails, the constructor stores a message in error and leaves the panel null, so
 * callers must check error before they use content() or redraw().
 */
#include "bench/agent/ShownKeyboard.h"

#include "agent/AgentClasses.h"
#include "agent/ZNTGhostContentView.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"

#include <fcntl.h>
#include <unistd.h>

void CountingWindowServer::windowDidChange(const WindowSnapshot& window, WindowChange change) {
    VirtualWindowServer::shared()->windowDidChange(window, change);
}

NSPoint CountingWindowServer::mouseLocation() const { return VirtualWindowServer::shared()->mouseLocation(); }

NSRect CountingWindowServer::mainScreenFrame() const { return VirtualWindowServer::shared()->mainScreenFrame(); }

ShownKeyboard& ShownKeyboard::shared() {
    // Allocated once and never deleted, so no destructor runs at process exit.
    static auto* keyboard = new ShownKeyboard;
    return *keyboard;
}

ShownKeyboard::ShownKeyboard() {
    // Installed before the panel exists, so that the panel's redraw requests are counted from its
    // first one.
    WindowServer::install(server);
    registerAgentClasses();
    auto bundle = NSBundle::bundleWithPath(std::string(QUORVA_BUILD_DIR) + "/Clavora.app");
    if (!bundle) {
        error = "the agent bundle is not built";
        return;
    }
    if (auto swatch = NSImage::imageForResource("bgswatch-dark", *bundle)) swatch->setName("bgswatch-dark");
    // Standard error points to /dev/null only while the controller is made; the saved descriptor
    // is put back before the result is checked, so the failure path has it restored too.
    int saved = dup(STDERR_FILENO), null = open("/dev/null", O_WRONLY);  // the HID poster's diagnostics
    dup2(null, STDERR_FILENO);
    bool made = controller->initWithNibName("QV_KeyboardViewController", bundle) && controller->view();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(null);
    if (!made) {
        error = "the keyboard's description did not load";
        return;
    }
    panel = std::make_shared<NSPanel>(NSRect{{100, 100}, {900, 390}}, NSBorderlessWindowMask, NSBackingStoreBuffered, false);
    panel->setBackgroundColor(NSColor::clearColor());
    panel->setOpaque(false);
    auto view = std::make_shared<ZNTGhostContentView>(NSRect{{0, 0}, {900, 390}});
    panel->setContentView(view);
    view->addSubview(controller->sharedView());
    // Set once the view is inside the panel, because the layout's aspect ratio and minimum size go
    // to the panel holding the view.
    controller->setKeyboardDisplayType(kStandardKeyboard);
    panel->orderFront(nullptr);
}

void ShownKeyboard::redraw(NSGraphicsContext& context) const {
    // Serves the pending marks first, so that the full drawing below does not leave them waiting.
    panel->display();  // what was marked so far is being drawn now
    content().displayRectIgnoringOpacity(content().bounds(), &context);
}

QV_KeyboardButton* ShownKeyboard::key(long tag) const {
    for (const auto& view : controller->standardKeyContainerView()->subviews())
        if (view->tag() == tag) return dynamic_cast<QV_KeyboardButton*>(view.get());
    return nullptr;
}
