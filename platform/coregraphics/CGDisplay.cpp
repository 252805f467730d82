/*
 * Answers display queries from the installed DisplayBackend and passes its reconfiguration events
 * on to registered callbacks. Each query asks the backend afresh and keeps nothing, so two calls
 * in a row may see different displays. The only state held here is the backend slot and the
 * callback list; the first registration hooks the list up to the backend, and from then on events
 * go through deliver(). The list's mutex is never held while a callback or the backend runs.
 */
#include "platform/coregraphics/CGDisplay.h"

#include "platform/coregraphics/DisplayBackend.h"
#include "platform/iokit/IOObjectTable.h"
#include "platform/backend/BackendSlot.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// constinit has the slot initialised at compile time, so static initialisers in other files can
// already use it.
constinit BackendSlot<DisplayBackend> backendSlot{&Backend::displays};

// Returns a copy, since the list it is found in may be a temporary.
std::optional<DisplayDescription> findDisplay(CGDirectDisplayID id) {
    for (auto& d : DisplayBackend::current().displays())
        if (d.id == id) return d;
    return std::nullopt;
}

// The callbacks registered with the display services. Delivery works on a snapshot and skips a
// registration removed by an earlier callback of the same pass.
class ReconfigurationCallbacks {
public:
    // Never deleted, so it still exists if a callback arrives while static objects are being
    // destroyed.
    static ReconfigurationCallbacks& shared() {
        static ReconfigurationCallbacks* callbacks = new ReconfigurationCallbacks;
        return *callbacks;
    }

    // listening_ is set under the lock, so only one caller sees first as true and installs the
    // handler. The installation itself happens after unlocking, so a delivery made during it can
    // take mutex_.
    CGError add(CGDisplayReconfigurationCallBack callback, void* userInfo) {
        if (!callback) return kCGErrorIllegalArgument;
        bool first;
        {
            std::lock_guard lock(mutex_);
            first = !listening_;
            listening_ = true;
            // The callback and its user data together identify a registration: one function with
            // two different userInfo pointers is called twice for each event.
            if (!contains(callback, userInfo)) registrations_.push_back({callback, userInfo});
        }
        if (first)
            DisplayBackend::current().setReconfigurationHandler(
                [](CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags) { shared().deliver(display, flags); });
        return kCGErrorSuccess;
    }

    // Removing a pair that was not registered also succeeds. The backend's handler stays installed
    // even when the list becomes empty.
    CGError remove(CGDisplayReconfigurationCallBack callback, void* userInfo) {
        std::lock_guard lock(mutex_);
        std::erase_if(registrations_,
                      [&](const Registration& r) { return r.callback == callback && r.userInfo == userInfo; });
        return kCGErrorSuccess;
    }

private:
    struct Registration {
        CGDisplayReconfigurationCallBack callback;
        void* userInfo;
    };

    bool contains(CGDisplayReconfigurationCallBack callback, void* userInfo) const {
        return std::any_of(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.callback == callback && r.userInfo == userInfo; });
    }

    // Callbacks run without the lock because they may add or remove registrations, and std::mutex
    // cannot be locked twice by one thread. One added during a pass is first called for the next
    // event.
    void deliver(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags) {
        std::vector<Registration> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = registrations_;
        }
        for (const auto& r : snapshot) {
            {
                std::lock_guard lock(mutex_);
                // If A and B are in the snapshot and A removes B, B is no longer in the list here
                // and is skipped.
                if (!contains(r.callback, r.userInfo)) continue;
            }
            r.callback(display, flags, r.userInfo);
        }
    }

    std::mutex mutex_;
    std::vector<Registration> registrations_;
    bool listening_ = false;
};

}  // namespace

DisplayBackend& DisplayBackend::current() { return backendSlot.current(); }

void DisplayBackend::install(DisplayBackend* backend) { backendSlot.install(backend); }

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays, uint32_t* displayCount) {
    if (!displayCount) return kCGErrorIllegalArgument;
    DisplayBackend& backend = DisplayBackend::current();
    // On failure *displayCount is left untouched, so callers must check the result before using
    // it.
    if (CGError status = backend.displayListStatus(); status != kCGErrorSuccess) return status;
    auto displays = backend.displays();
    if (!activeDisplays) {
        *displayCount = uint32_t(displays.size());
        return kCGErrorSuccess;
    }
    // With room for 4 and 2 displays active, 2 are written; with room for 1, only the backend's
    // first. The backend's order is kept.
    uint32_t n = std::min<uint32_t>(maxDisplays, uint32_t(displays.size()));
    for (uint32_t i = 0; i < n; ++i) activeDisplays[i] = displays[i].id;
    *displayCount = n;
    return kCGErrorSuccess;
}

// When no display is marked as main the first one stands in, and with no displays the null
// identifier is returned.
CGDirectDisplayID CGMainDisplayID() {
    auto displays = DisplayBackend::current().displays();
    for (const auto& d : displays)
        if (d.main) return d.id;
    return displays.empty() ? kCGNullDirectDisplay : displays.front().id;
}

CGDisplayModeRef CGDisplayCurrentMode(CGDirectDisplayID display) {
    auto d = findDisplay(display);
    if (!d || !d->hasMode) return nullptr;
    // The caller gets its own copy of the mode, which does not follow later changes of the
    // display.
    return std::make_shared<const CGDisplayMode>(d->mode);
}

// A null mode gives 0, so the result of CGDisplayCurrentMode() can be passed on unchecked.
size_t CGDisplayModeGetWidth(const CGDisplayModeRef& mode) { return mode ? mode->width : 0; }

size_t CGDisplayModeGetHeight(const CGDisplayModeRef& mode) { return mode ? mode->height : 0; }

CGRect CGDisplayBounds(CGDirectDisplayID display) {
    auto d = findDisplay(display);
    return d ? d->bounds : CGRect{};
}

// Taken from the bounds, so rotation is already accounted for; the cast drops any fraction, making
// 1707.5 into 1707.
size_t CGDisplayPixelsWide(CGDirectDisplayID display) { return size_t(CGDisplayBounds(display).size.width); }

size_t CGDisplayPixelsHigh(CGDirectDisplayID display) { return size_t(CGDisplayBounds(display).size.height); }

double CGDisplayRotation(CGDirectDisplayID display) {
    auto d = findDisplay(display);
    return d ? d->rotation : 0;
}

bool CGDisplayIsMain(CGDirectDisplayID display) {
    auto d = findDisplay(display);
    return d && d->main;
}

io_service_t CGDisplayIOServicePort(CGDirectDisplayID display) {
    // Identifier 0 is first resolved to the main display. With no displays that gives 0 again, the
    // search finds nothing, and MACH_PORT_NULL is returned.
    auto d = findDisplay(display == kCGNullDirectDisplay ? CGMainDisplayID() : display);
    if (!d) return MACH_PORT_NULL;
    return IOObjectTable::shared().stableService(framebufferService(*d));
}

CGError CGDisplayRegisterReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo) {
    return ReconfigurationCallbacks::shared().add(callback, userInfo);
}

CGError CGDisplayRemoveReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo) {
    return ReconfigurationCallbacks::shared().remove(callback, userInfo);
}
