#pragma once
// The live desktop's displays as one screen, the X root window's: its size, and reconfiguration
// callbacks (before and after) with the screen-parameters notification when the root changes its
// size. Main thread only.
#include "platform/coregraphics/DisplayBackend.h"
#include "platform/x11/X11Connection.h"

class X11WindowServer;

class X11Displays final : public DisplayBackend {
public:
    static constexpr CGDirectDisplayID kMainDisplay = 1;
    static constexpr uint64_t kMainFramebuffer = 0x200000100;

    X11Displays(X11Connection& connection, X11WindowServer& windows);

    std::vector<DisplayDescription> displays() override;
    CGError displayListStatus() override { return kCGErrorSuccess; }
    void setReconfigurationHandler(Reconfigured handler) override { reconfigured_ = std::move(handler); }

private:
    void handle(const xcb_generic_event_t& event);

    X11Connection& x_;
    X11WindowServer& windows_;
    uint16_t width_, height_;
    Reconfigured reconfigured_;
};
