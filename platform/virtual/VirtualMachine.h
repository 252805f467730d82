#pragma once
// The virtual machine: the backend (VirtualBackend) behind IOKit, CoreGraphics, Carbon, the workspace,
// AppleScript and disk arbitration, and the place where tests set the machine up and observe what
// the system did. One per process: `VirtualMachine::shared()`.
//
// Without QUORVA_VM_DIR the machine is private to the process. With QUORVA_VM_DIR=<dir> its
// machine-wide state (MachineState) lives in <dir> under a lock, every process that has the machine
// watches it and receives its changes on the main run loop, effects are appended to
// <dir>/events.jsonl, and each such process serves control requests on a socket in <dir>
// (ControlServer).
//
// Machine changes are delivered on the main run loop: run it (Clock::shared().advance(0) or
// RunLoop::main().runUntil) before observing callbacks. Brightness, processes, USB devices and the
// front application read back at once; display reconfigurations show after their callbacks.
#include "platform/virtual/MachineEvents.h"
#include "platform/virtual/MachineState.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualDisks.h"
#include "platform/virtual/VirtualDisplays.h"
#include "platform/virtual/VirtualHID.h"
#include "platform/virtual/VirtualUSB.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DirectoryMachineStore;
class MachineBackends;
class MachineStore;

class VirtualMachine {
public:
    static VirtualMachine& shared();

    VirtualHID& hid() { return hid_; }
    VirtualDisplays& displays() { return displays_; }
    VirtualDesktop& desktop() { return desktop_; }
    VirtualUSB& usb() { return usb_; }
    VirtualWorkspace& workspace() { return workspace_; }
    VirtualDisks& disks() { return disks_; }
    MachineEvents& events() { return events_; }

    // True when the machine lives in a directory shared with other processes.
    bool isShared() const;
    std::string directory() const;

    // Joins the machine as one of its processes: an entry in the process table, the control socket,
    // and watching the machine's changes. Every front does it on first use; calling it again does
    // nothing. A driver such as quorva-vm changes the machine without joining it.
    void attach();
    bool attached() const;

    // The machine-wide state as this process knows it now.
    MachineState state() const;
    // The pointer's place in that state, without copying the rest (every HID post asks).
    NSPoint mouse() const;
    // Changes the machine-wide state (under the machine's lock when shared) and schedules the
    // delivery of the change's effects on the main run loop. Returns the new state, or nullopt when
    // the shared state could not be written (the reason is logged).
    std::optional<MachineState> change(const std::function<void(MachineState&)>& mutation);
    // The displays as the display services present them: they change only after a reconfiguration's
    // before-callbacks have run.
    std::vector<DisplayState> presentedDisplays() const;

    // The backends the fronts default to. Asking for them joins the machine (attach).
    MachineBackends& backends();

    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

private:
    VirtualMachine();
    friend class MachineBackends;

    void adopt(MachineState next);  // a newer state (from this process or another) becomes current
    void deliver(const MachineState& before, const MachineState& after);
    void watchStore();
    static ProcessState thisProcess();
    void rejoinIfForgotten(const MachineState& current);

    mutable std::mutex mutex_;
    std::unique_ptr<MachineStore> store_;
    DirectoryMachineStore* directory_;  // the store when the machine is shared, else nullptr
    MachineState state_;
    std::vector<DisplayState> presented_;
    std::atomic<bool> attached_{false};  // set once, under mutex_

    VirtualHID hid_{*this};
    VirtualDisplays displays_{*this};
    VirtualDesktop desktop_{*this};
    VirtualUSB usb_{*this};
    VirtualWorkspace workspace_{*this};
    VirtualDisks disks_;
    MachineEvents events_;
    std::unique_ptr<MachineBackends> backends_;
};
