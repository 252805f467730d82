#include "platform/appkit/WindowServer.h"

namespace {

// Stands in until a desktop backend installs itself: nothing to show windows on.
class DefaultWindowServer final : public WindowServer {
public:
    void windowDidChange(const WindowSnapshot&, WindowChange) override {}
    void windowNeedsDisplay(long) override {}
    NSPoint mouseLocation() const override { return {0, 0}; }
    NSRect mainScreenFrame() const override { return NSMakeRect(0, 0, 1440, 900); }
};

std::shared_ptr<WindowServer>& installed() {
    static auto* server = new std::shared_ptr<WindowServer>(std::make_shared<DefaultWindowServer>());
    return *server;
}

}  // namespace

WindowServer& WindowServer::shared() { return *installed(); }

void WindowServer::install(std::shared_ptr<WindowServer> server) {
    installed() = server ? std::move(server) : std::make_shared<DefaultWindowServer>();
}
