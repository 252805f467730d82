#include "tests/support/ScopedPointerLocation.h"

#include "platform/appkit/WindowServer.h"

#include <memory>

namespace {

class PointerOnlyWindowServer final : public WindowServer {
public:
    explicit PointerOnlyWindowServer(NSPoint location) : location_(location) {}
    void windowDidChange(const WindowSnapshot&, WindowChange) override {}
    void windowNeedsDisplay(long) override {}
    NSPoint mouseLocation() const override { return location_; }
    NSRect mainScreenFrame() const override { return NSMakeRect(0, 0, 1440, 900); }

private:
    NSPoint location_;
};

}  // namespace

ScopedPointerLocation::ScopedPointerLocation(NSPoint location) {
    WindowServer::install(std::make_shared<PointerOnlyWindowServer>(location));
}

ScopedPointerLocation::~ScopedPointerLocation() { WindowServer::install(nullptr); }
