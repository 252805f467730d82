#pragma once
// The virtual machine's displays and their framebuffers: modes, brightness (readable or failing),
// rotation carried out from transform probes, and reconfiguration with before/after callbacks on
// the main run loop, followed by one NSApplicationDidChangeScreenParametersNotification per
// completed change. Displays are machine-wide; the failure switches and the probe record belong to
// this process. Thread-safe.
#include "platform/coregraphics/CGDisplay.h"
#include "platform/virtual/MachineState.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class VirtualMachine;

struct ProbeRequest {
    CGDirectDisplayID display = 0;
    uint32_t options = 0;
    IOReturn status = 0;
};

class VirtualDisplays {
public:
    explicit VirtualDisplays(VirtualMachine& machine) : machine_(machine) {}

    // The machine's displays as this process sees them now (main display first).
    std::vector<DisplayState> displays() const;
    CGDirectDisplayID mainDisplayID() const;

    // Reconfigurations: they take effect on the main run loop, with the callbacks before and after.
    void setRotation(CGDirectDisplayID display, double degrees);
    void setHasMode(CGDirectDisplayID display, bool hasMode);
    // Adds a display (a fresh id when 0) or replaces the one with its id; returns the id.
    CGDirectDisplayID addDisplay(DisplayState display);
    void removeDisplay(CGDirectDisplayID display);

    // Brightness is a parameter, not a reconfiguration: it changes at once, kept within 0...1.
    void setBrightness(CGDirectDisplayID display, float brightness);
    // Moves the brightness by `delta` from what it is on the machine now (one change, so presses
    // from several processes add up); a step that changes nothing records nothing.
    void stepBrightness(CGDirectDisplayID display, double delta);
    // Nonzero: reading this display's brightness fails with the status.
    void setBrightnessStatus(CGDirectDisplayID display, IOReturn status);

    // Nonzero: CGGetActiveDisplayList fails with this error.
    void setDisplayListStatus(CGError status) { listStatus_ = status; }
    CGError displayListStatus() const { return listStatus_; }
    // Nonzero: framebuffer probes fail with this status and change nothing.
    void setProbeStatus(IOReturn status) { probeStatus_ = status; }
    IOReturn probeStatus() const { return probeStatus_; }
    std::vector<ProbeRequest> probeRequests() const;
    void clearProbeRequests();

    // The backend's side.
    IOReturn probe(CGDirectDisplayID display, uint32_t options);

private:
    // Sets the display's brightness to `next(current)`, clamped; records it when `always` or it moved.
    void updateBrightness(CGDirectDisplayID display, const std::function<double(double)>& next, bool always);

    VirtualMachine& machine_;
    std::atomic<CGError> listStatus_{kCGErrorSuccess};
    std::atomic<IOReturn> probeStatus_{0};
    mutable std::mutex mutex_;
    std::vector<ProbeRequest> probes_;
};
