/*
 * Edits the machine's display list and combines two views of it for readers. Configuration such as
 * rotation is read from presentedDisplays(), which follows the reconfigurations, while brightness
 * is read from the current state. Edits go through machine_.change(), and those of rotation and
 * brightness are then recorded from the state it returned. A framebuffer probe is noted in this
 * process under mutex_ and may end in setRotation().
 */
#include "platform/virtual/VirtualDisplays.h"

#include "platform/iokit/IOGraphics.h"
#include "platform/virtual/VirtualMachine.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The rotation a framebuffer transform request asks for, or nullopt for a transform that is not one
// of the four rotations.
std::optional<double> requestedRotation(uint32_t options) {
    // The transform sits above the flag bits, so the shift drops flags such as kIOFBSetTransform:
    // (kIOScaleRotate90 << kIOFBTransformShift) | kIOFBSetTransform gives 90.
    switch (options >> kIOFBTransformShift) {
    case kIOScaleRotate0: return 0;
    case kIOScaleRotate90: return 90;
    case kIOScaleRotate180: return 180;
    case kIOScaleRotate270: return 270;
    default: return std::nullopt;
    }
}

// Takes the state that the change returned, not a fresh read, so the event shows the values of
// that very change. An id that is not in it records nothing.
void recordDisplay(VirtualMachine& machine, const MachineState& state, CGDirectDisplayID id) {
    if (const DisplayState* d = state.display(id))
        machine.events().record("display", {{"id", d->id}, {"rotation", jsonNumber(d->rotation)},
                                            {"brightness", jsonNumber(d->brightness)}});
}

}  // namespace

std::vector<DisplayState> VirtualDisplays::displays() const {
    auto displays = machine_.presentedDisplays();
    MachineState state = machine_.state();
    // A display already removed from the state but still presented keeps the brightness it was
    // presented with.
    for (auto& d : displays) {
        // Parameters change at once; only the configuration waits for its reconfiguration.
        if (const DisplayState* now = state.display(d.id)) {
            d.brightness = now->brightness;
            d.brightnessStatus = now->brightnessStatus;
        }
    }
    // Stable, so the displays after the main one keep their order.
    std::stable_partition(displays.begin(), displays.end(), [](const DisplayState& d) { return d.main; });
    return displays;
}

CGDirectDisplayID VirtualDisplays::mainDisplayID() const {
    // Without a display marked as main this is the first in the list; without displays it is 0.
    auto all = displays();
    return all.empty() ? 0 : all.front().id;
}

void VirtualDisplays::setRotation(CGDirectDisplayID display, double degrees) {
    bool changed = false;
    auto next = machine_.change([&](MachineState& s) {
        DisplayState* d = s.display(display);
        // An unknown display, or one already at that angle, leaves the state untouched and records
        // nothing.
        changed = d && d->rotation != degrees;
        if (changed) d->rotation = degrees;
    });
    if (next && changed) recordDisplay(machine_, *next, display);
}

void VirtualDisplays::setHasMode(CGDirectDisplayID display, bool hasMode) {
    machine_.change([&](MachineState& s) {
        if (DisplayState* d = s.display(display)) d->hasMode = hasMode;
    });
}

CGDirectDisplayID VirtualDisplays::addDisplay(DisplayState display) {
    CGDirectDisplayID id = 0;
    machine_.change([&](MachineState& s) {
        // A fresh id is one above the highest in use: with displays 1 and 5 it is 6, and with none
        // it is 1.
        if (display.id == 0) {
            display.id = 1;
            for (const auto& d : s.displays) display.id = std::max(display.id, d.id + 1);
        }
        // The other displays lose the main flag before the new entry is stored, so at most one
        // main display is left after adding one.
        if (display.main)
            for (auto& d : s.displays) d.main = false;
        // A replaced display keeps its framebuffer's registry id, whatever the caller passed; only
        // a new display is given a fresh one.
        if (DisplayState* existing = s.display(display.id)) {
            display.framebufferID = existing->framebufferID;
            *existing = display;
        } else {
            display.framebufferID = s.newRegistryID();
            s.displays.push_back(display);
        }
        id = display.id;
    });
    return id;
}

void VirtualDisplays::removeDisplay(CGDirectDisplayID display) {
    machine_.change([&](MachineState& s) {
        std::erase_if(s.displays, [&](const DisplayState& d) { return d.id == display; });
    });
}

void VirtualDisplays::setBrightness(CGDirectDisplayID display, float brightness) {
    // Passing true records the event even when the value stays the same, unlike a step.
    updateBrightness(display, [&](double) { return double(brightness); }, true);
}

void VirtualDisplays::stepBrightness(CGDirectDisplayID display, double delta) {
    updateBrightness(display, [&](double current) { return current + delta; }, false);
}

void VirtualDisplays::updateBrightness(CGDirectDisplayID display, const std::function<double(double)>& next,
                                       bool always) {
    bool record = false;
    auto changed = machine_.change([&](MachineState& s) {
        DisplayState* d = s.display(display);
        if (!d) return;
        // The clamp comes before the comparison, so a step at the limit counts as no change:
        // 0.9375 + 0.125 is stored as 1.0 and recorded, and the next step up stays at 1.0 and
        // records nothing.
        double brightness = std::clamp(next(d->brightness), 0.0, 1.0);
        record = always || brightness != d->brightness;
        d->brightness = brightness;
    });
    if (changed && record) recordDisplay(machine_, *changed, display);
}

void VirtualDisplays::setBrightnessStatus(CGDirectDisplayID display, IOReturn status) {
    machine_.change([&](MachineState& s) {
        if (DisplayState* d = s.display(display)) d->brightnessStatus = status;
    });
}

std::vector<ProbeRequest> VirtualDisplays::probeRequests() const {
    std::lock_guard lock(mutex_);
    return probes_;
}

void VirtualDisplays::clearProbeRequests() {
    std::lock_guard lock(mutex_);
    probes_.clear();
}

IOReturn VirtualDisplays::probe(CGDirectDisplayID display, uint32_t options) {
    IOReturn status;
    std::optional<double> rotation;
    {
        std::lock_guard lock(mutex_);
        // Read once, so the status kept in the probe record is the one returned. A failure status
        // set for the process skips the transform altogether.
        status = probeStatus_;
        if (status == kIOReturnSuccess && (options & kIOFBSetTransform)) {
            rotation = requestedRotation(options);
            // A transform that is no plain rotation fails, but is still recorded below. A probe
            // without the transform flag succeeds and rotates nothing.
            if (!rotation) status = kIOReturnUnsupported;
        }
        probes_.push_back({display, options, status});
    }
    // The framebuffer carries the transform out later, on the main run loop, as a reconfiguration.
    if (rotation) setRotation(display, *rotation);
    return status;
}
