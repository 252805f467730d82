#include "platform/x11/X11Displays.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/x11/X11WindowServer.h"

X11Displays::X11Displays(X11Connection& connection, X11WindowServer& windows)
    : x_(connection), windows_(windows), width_(connection.screen()->width_in_pixels),
      height_(connection.screen()->height_in_pixels) {
    x_.selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    x_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
}

std::vector<DisplayDescription> X11Displays::displays() {
    DisplayDescription main;
    main.id = kMainDisplay;
    main.main = true;
    main.mode = {width_, height_, 60};
    main.bounds = CGRectMake(0, 0, width_ / windows_.scale(), height_ / windows_.scale());
    main.framebufferID = kMainFramebuffer;
    return {main};
}

void X11Displays::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return;
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configure.window != x_.root() || (configure.width == width_ && configure.height == height_)) return;
    if (reconfigured_) reconfigured_(kMainDisplay, kCGDisplayBeginConfigurationFlag);
    width_ = configure.width;
    height_ = configure.height;
    if (reconfigured_) reconfigured_(kMainDisplay, kCGDisplaySetModeFlag | kCGDisplayDesktopShapeChangedFlag);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidChangeScreenParametersNotification, nullptr);
}
