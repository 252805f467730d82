#pragma once
// The built-in display's orientation, for both deliverables: reads the main display's rotation,
// asks the framebuffer for a new one without waiting, and reports every display reconfiguration to
// one callback block. One per process (sharedManager); the block runs on the main thread.
#include "platform/coregraphics/CGDisplay.h"
#include "platform/foundation/NSObject.h"
#include "platform/iokit/IOGraphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

// Framebuffer probe options that request each rotation, indexed by quarter turns: the transform
// request with the rotation code in bits 16 and up. The codes are not in numerical order.
inline constexpr std::array<uint32_t, 4> anglebits{
    kIOFBSetTransform | kIOScaleRotate0 << kIOFBTransformShift,    // 0x00000400
    kIOFBSetTransform | kIOScaleRotate90 << kIOFBTransformShift,   // 0x00300400
    kIOFBSetTransform | kIOScaleRotate180 << kIOFBTransformShift,  // 0x00600400
    kIOFBSetTransform | kIOScaleRotate270 << kIOFBTransformShift,  // 0x00500400
};

// Registered with the display services by the manager; reports each call to the manager's block.
void MyDisplayReconfigurationCallBack(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags, void* userInfo);

class ZNTDisplayManager : public NSObject {
public:
    // Called with the main display's orientation in degrees.
    using Callback = std::function<void(int orientation)>;

    // Created on first use, safely from any thread; never destroyed.
    static ZNTDisplayManager* sharedManager();

    // init: registers MyDisplayReconfigurationCallBack for the life of the process.
    ZNTDisplayManager();

    // The main display's rotation now, truncated toward zero.
    int currentOrientation() const;
    // Queues the rotation request on the global queue and returns at once. A failing probe is
    // reported on standard error and otherwise ignored.
    void setCurrentOrientation(int angle);

    // The single observer of reconfigurations; none removes it. Safe from any thread.
    Callback callback() const;
    void setCallback(Callback callback);

private:
    mutable std::mutex callbackMutex_;
    Callback callback_;
};
