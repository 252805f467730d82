#pragma once
// The machine-wide state of the virtual machine: what every process on one machine sees alike
// (displays, front application, screen saver and lock, USB devices, process table, hot keys, mouse,
// keyboard layout, what holds the text focus).
// It is kept in memory, or in a JSON file shared between processes (MachineStore).
#include "platform/appkit/TextFocusBackend.h"
#include "platform/foundation/NSGeometry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DisplayState {
    uint32_t id = 0;
    bool main = false;
    bool hasMode = true;
    uint32_t width = 0;   // the unrotated panel, in points
    uint32_t height = 0;
    double refreshRate = 60;
    double rotation = 0;  // degrees: 0, 90, 180, 270
    double brightness = 0.75;
    int32_t brightnessStatus = 0;  // nonzero: reading the brightness fails with this status
    uint64_t framebufferID = 0;

    // Width and height as the desktop sees them (swapped at 90 and 270 degrees).
    uint32_t rotatedWidth() const;
    uint32_t rotatedHeight() const;
    bool sameConfiguration(const DisplayState& other) const;  // everything but brightness
};

struct ProcessState {
    int32_t pid = 0;
    std::string name;
    std::string path;  // executable
    std::string bundleIdentifier;
    uint32_t uid = 0;
    // A real process that has joined the machine (it serves a control socket); the others are
    // simulated entries of the table.
    bool attached = false;
};

struct USBDeviceState {
    uint64_t registryID = 0;
    uint16_t vendorID = 0;
    uint16_t productID = 0;
};

struct HotKeyState {
    uint16_t keyCode = 0;
    uint32_t flags = 0;
    int32_t pid = 0;  // the registering process
};

struct MachineState {
    uint64_t generation = 0;  // grows with every change
    std::vector<DisplayState> displays;
    int32_t frontPid = 0;
    int32_t frontBeforeScreenSaver = 0;
    bool screensaver = false;
    bool locked = false;
    std::vector<USBDeviceState> usb;
    std::vector<ProcessState> processes;
    std::vector<HotKeyState> hotkeys;
    NSPoint mouse;
    std::string keyboardLayout = "us";  // a name of VirtualKeyboardLayouts
    TextFocusState textFocus;
    int32_t nextPid = 0;
    uint64_t nextRegistryID = 0;

    // A machine as it comes up: one 1280x800 built-in display, the desktop application in front, loginwindow running.
    static MachineState initial();

    nlohmann::json toJSON() const;
    // Checks every field's type and range; nullopt with the reason for anything else.
    static std::optional<MachineState> fromJSON(const nlohmann::json& json, std::string* error);

    const DisplayState* mainDisplay() const;
    const DisplayState* display(uint32_t id) const;
    DisplayState* display(uint32_t id);
    const ProcessState* process(int32_t pid) const;
    const ProcessState* processNamed(const std::string& name) const;
    // A simulated process with a fresh pid; returns the pid.
    int32_t addProcess(ProcessState process);
    uint64_t newRegistryID() { return nextRegistryID++; }
    // Drops attached processes that no longer run, with their hot keys.
    void pruneExitedProcesses();
};

// {"editable": bool, "frame": [x, y, width, height]}, the frame left out when unknown: as the state
// file, the events and quorva-vm's status write it.
nlohmann::json toJSON(const TextFocusState& focus);

// Simulated processes get pids above any the kernel hands out, so they never name a real process.
inline constexpr int32_t kFirstVirtualPid = 5000000;
