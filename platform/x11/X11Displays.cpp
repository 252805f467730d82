/*
 * Turns the RandR server's output list into display descriptions and compares each new list with
 * the last one presented to find what changed. describe builds the descriptions, displays hands
 * out a copy, and after construction only screenChanged replaces them. mutex_ guards outputs_,
 * presented_ and handler_; it is not held while the server or a handler is called, so either may
 * call back into this object. A rotation asked for through requestProbe leaves the stored lists
 * alone until the server reports the change.
 */
#include "platform/x11/X11Displays.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOGraphics.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <algorithm>
#include <cmath>

namespace {

bool isBuiltIn(const std::string& name) {
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (name.starts_with(prefix)) return true;
    return false;
}

// Degrees clockwise, as the display services count them; RandR counts counter-clockwise.
double degreesOf(uint16_t rotation) {
    // Only the low four bits hold the rotation; RandR's reflection bits lie above them and are
    // dropped. RandR's 90 counter-clockwise comes out as 270 clockwise.
    switch (rotation & 0xF) {
    case kRandRRotate90: return 270;
    case kRandRRotate180: return 180;
    case kRandRRotate270: return 90;
    default: return 0;
    }
}

// The RandR rotation a framebuffer transform request asks for, or nullopt for none of the four.
std::optional<uint16_t> requestedRotation(uint32_t options) {
    // The inverse of degreesOf: a request for 90 clockwise becomes RandR's 270. The whole shifted
    // value has to equal one of the four, so other combinations of transform bits give nullopt.
    switch (options >> kIOFBTransformShift) {
    case kIOScaleRotate0: return kRandRRotate0;
    case kIOScaleRotate90: return kRandRRotate270;
    case kIOScaleRotate180: return kRandRRotate180;
    case kIOScaleRotate270: return kRandRRotate90;
    default: return std::nullopt;
    }
}

// The ids are not compared, so the caller must pair the two by id first. A display that only moved
// still differs, through the origin in its bounds.
bool sameConfiguration(const DisplayDescription& a, const DisplayDescription& b) {
    return a.main == b.main && a.mode.width == b.mode.width && a.mode.height == b.mode.height &&
           a.mode.refreshRate == b.mode.refreshRate && a.rotation == b.rotation && a.bounds == b.bounds;
}

// The result points into the vector passed in, so it is good only while that vector lives
// unchanged.
const DisplayDescription* find(const std::vector<DisplayDescription>& displays, CGDirectDisplayID id) {
    for (const auto& d : displays)
        if (d.id == id) return &d;
    return nullptr;
}

}  // namespace

// describe divides by the scale, so zero, a negative value or NaN is replaced by 1.
X11Displays::X11Displays(RandRServer& server, double scale) : server_(server), scale_(scale > 0 ? scale : 1) {
    outputs_ = server_.outputs();
    presented_ = describe(outputs_);
    // Set last, so that screenChanged finds a first list to compare with. The handler captures
    // this, so the object must outlive the server's calls to it.
    server_.setScreenChangedHandler([this] { screenChanged(); });
}

std::vector<DisplayDescription> X11Displays::describe(const std::vector<RandROutput>& outputs) const {
    std::vector<RandROutput> ordered = outputs;
    // The partition keeps the server's order within both groups: HDMI-1, eDP-1, DP-1 becomes
    // eDP-1, HDMI-1, DP-1, and the first entry is then the main display.
    std::stable_partition(ordered.begin(), ordered.end(), [](const RandROutput& o) { return isBuiltIn(o.name); });
    std::vector<DisplayDescription> out;
    for (const auto& o : ordered) {
        DisplayDescription d;
        d.id = o.output;
        d.main = out.empty();
        d.mode = {o.modeWidth, o.modeHeight, o.refreshRate};
        d.rotation = degreesOf(o.rotation);
        // The mode keeps its unrotated size while the bounds swap sides on a quarter turn: a 1920
        // x 1200 mode turned 90 degrees at scale 2 gives bounds of 600 x 960.
        bool quarter = d.rotation == 90 || d.rotation == 270;
        double width = quarter ? o.modeHeight : o.modeWidth, height = quarter ? o.modeWidth : o.modeHeight;
        // Origins are relative to the main display and may be negative: with the main one at x
        // 1920 and another at 0, the other lands at -960 at scale 2.
        d.bounds = CGRectMake((o.x - ordered.front().x) / scale_, (o.y - ordered.front().y) / scale_, width / scale_,
                              height / scale_);
        d.framebufferID = kFramebufferRegistryBase + o.output;
        out.push_back(d);
    }
    return out;
}

std::vector<DisplayDescription> X11Displays::displays() {
    std::lock_guard lock(mutex_);
    return presented_;
}

void X11Displays::setReconfigurationHandler(Reconfigured handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

IOReturn X11Displays::requestProbe(const IOServiceRecord& framebuffer, uint32_t options) {
    if (framebuffer.className != kIOFramebufferClassName) return kIOReturnUnsupported;
    // The output is copied out so that the lock is free before setRotation runs; mutex_ is not
    // recursive, and a screen change handled inside that call would lock it again.
    std::optional<RandROutput> output;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : outputs_)
            if (kFramebufferRegistryBase + o.output == framebuffer.registryID) output = o;
    }
    if (!output) return kIOReturnNoDevice;
    if (!(options & kIOFBSetTransform)) return kIOReturnUnsupported;
    auto rotation = requestedRotation(options);
    if (!rotation) return kIOReturnUnsupported;
    // The change itself arrives as the server's screen-change notification.
    return server_.setRotation(*output, *rotation) ? kIOReturnSuccess : kIOReturnUnsupported;
}

void X11Displays::screenChanged() {
    std::vector<RandROutput> outputs = server_.outputs();
    std::vector<DisplayDescription> before, after;
    Reconfigured handler;
    {
        // Both lists and the handler are taken as one snapshot; the stored list stays the old one
        // until the handler has heard the begin calls.
        std::lock_guard lock(mutex_);
        before = presented_;
        after = describe(outputs);
        handler = handler_;
    }
    std::vector<std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>> changes;
    for (const auto& d : after) {
        const DisplayDescription* old = find(before, d.id);
        if (!old)
            changes.push_back({d.id, kCGDisplayAddFlag | kCGDisplayDesktopShapeChangedFlag});
        else if (!sameConfiguration(*old, d))
            changes.push_back({d.id, kCGDisplaySetModeFlag | kCGDisplayDesktopShapeChangedFlag |
                                         (old->main != d.main ? kCGDisplaySetMainFlag : 0)});
    }
    for (const auto& d : before)
        if (!find(after, d.id)) changes.push_back({d.id, kCGDisplayRemoveFlag | kCGDisplayDesktopShapeChangedFlag});
    // The server can report a change that alters nothing in the descriptions; then no handler
    // runs, no notification is posted and the pens keep their matrices.
    if (changes.empty()) return;

    // The begin calls go out for all changed displays before the lists are swapped, so a handler
    // calling displays() here still gets the old arrangement, and gets the new one in the second
    // round below.
    if (handler)
        for (const auto& [id, flags] : changes) handler(id, kCGDisplayBeginConfigurationFlag);
    {
        std::lock_guard lock(mutex_);
        outputs_ = outputs;
        presented_ = after;
    }
    if (handler)
        for (const auto& [id, flags] : changes) handler(id, flags);
    // After the rest of the events read with this one: the root window's new size among them, which
    // the window server's screen (where windows are fitted) follows.
    RunLoop::main().perform([] {
        NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidChangeScreenParametersNotification,
                                                                   nullptr);
    });
    // With no display left there is no main one to map the pens onto, and front() on an empty
    // vector is undefined.
    if (after.empty()) return;
    const DisplayDescription* oldMain = before.empty() ? nullptr : &before.front();
    if (!oldMain || oldMain->id != after.front().id || oldMain->rotation != after.front().rotation ||
        oldMain->bounds != after.front().bounds)
        penFollows(after.front(), after);
}

TransformationMatrix X11Displays::penMatrix(double degrees, CGRect bounds, double screenWidth, double screenHeight) {
    // The clockwise turn within the unit square, then the display's part of the screen.
    TransformationMatrix turn;
    switch (int(degrees)) {
    case 90: turn = {0, 1, 0, -1, 0, 1, 0, 0, 1}; break;
    case 180: turn = {-1, 0, 1, 0, -1, 1, 0, 0, 1}; break;
    case 270: turn = {0, -1, 1, 1, 0, 0, 0, 0, 1}; break;
    default: turn = {1, 0, 0, 0, 1, 0, 0, 0, 1}; break;
    }
    // Without a screen size there is nothing to divide by, so the turn alone is returned.
    if (!(screenWidth > 0 && screenHeight > 0)) return turn;
    double sx = bounds.size.width / screenWidth, sy = bounds.size.height / screenHeight;
    double tx = bounds.origin.x / screenWidth, ty = bounds.origin.y / screenHeight;
    // This multiplies the placement by the turn, so the turn applies first. A display filling the
    // right half of the screen has sx 0.5 and tx 0.5; unturned, its first row is 0.5, 0, 0.5,
    // which sends x from 0..1 to 0.5..1.
    TransformationMatrix m;
    for (int column = 0; column < 3; ++column) {
        m[0 * 3 + column] = float(sx * turn[0 * 3 + column] + tx * turn[2 * 3 + column]);
        m[1 * 3 + column] = float(sy * turn[1 * 3 + column] + ty * turn[2 * 3 + column]);
        m[2 * 3 + column] = turn[2 * 3 + column];
    }
    return m;
}

void X11Displays::penFollows(const DisplayDescription& main, const std::vector<DisplayDescription>& all) {
    double width = 0, height = 0;
    for (const auto& d : all) {
        width = std::max(width, d.bounds.origin.x + d.bounds.size.width);
        height = std::max(height, d.bounds.origin.y + d.bounds.size.height);
    }
    TransformationMatrix matrix = penMatrix(main.rotation, main.bounds, width, height);
    for (const auto& device : server_.penDevices()) {
        server_.setTransformationMatrix(device.id, matrix);
        // The value read back decides whether the matrix took; no reply counts as a failure, and
        // the small tolerance allows for rounding of the floats.
        auto taken = server_.transformationMatrix(device.id);
        bool took = taken && std::equal(taken->begin(), taken->end(), matrix.begin(),
                                        [](float a, float b) { return std::fabs(a - b) < 1e-4f; });
        if (!took)
            platform::systemLog(ASL_LEVEL_WARNING, "the pen's transformation did not take on \"" + device.name +
                                                       "\"; it may not follow the rotated screen");
    }
}
