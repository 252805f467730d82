#pragma once
// Where the display services land: the active displays as the machine has them and the
// reconfigurations it goes through. The fronts in CGDisplay.h keep the callbacks.
#include "platform/coregraphics/CGDisplay.h"
#include "platform/iokit/IOKitBackend.h"

#include <functional>
#include <optional>
#include <vector>

struct DisplayDescription {
    CGDirectDisplayID id = 0;
    bool main = false;
    bool hasMode = true;
    CGDisplayMode mode;    // the unrotated panel
    double rotation = 0;   // degrees
    CGRect bounds;         // global space, width and height swapped at 90 and 270 degrees
    uint64_t framebufferID = 0;  // registry identity of its framebuffer service (IOKitBackend)
};

// The IOKit service of a display's framebuffer, as IOServiceGetMatchingServices and
// CGDisplayIOServicePort both give it.
inline IOServiceRecord framebufferService(const DisplayDescription& display) {
    return {display.framebufferID, kIOFramebufferClassName, {{"IODisplayID", Value(int64_t(display.id))}}};
}

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    static DisplayBackend& current();
    static void install(DisplayBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    // The active displays as the display services present them, main display first.
    virtual std::vector<DisplayDescription> displays() = 0;
    // Nonzero: asking for the list of active displays fails with this error.
    virtual CGError displayListStatus() = 0;

    // Called on the main thread for each display taking part in a reconfiguration: once with
    // kCGDisplayBeginConfigurationFlag before, once with the change's flags after.
    using Reconfigured = std::function<void(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags)>;
    virtual void setReconfigurationHandler(Reconfigured handler) = 0;
};
