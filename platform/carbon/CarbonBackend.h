#pragma once
// Where the Carbon event and process manager calls land: the process table, the front process and
// its switches, and global hot keys. The fronts (CarbonEvents.h, Processes.h, HotKeyCenter.h) keep
// the handlers and registrations.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProcessDescription {
    int32_t pid = 0;
    std::string name;
    std::string path;  // the executable
    std::string bundleIdentifier;
    uint32_t uid = 0;
};

class CarbonBackend {
public:
    virtual ~CarbonBackend() = default;

    static CarbonBackend& current();
    static void install(CarbonBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    virtual std::vector<ProcessDescription> processes() = 0;
    virtual std::optional<ProcessDescription> process(int32_t pid) = 0;
    virtual std::optional<ProcessDescription> frontProcess() = 0;
    // Called on the main thread with the pid of the process that came to the front.
    using FrontSwitched = std::function<void(int32_t pid)>;
    virtual void setFrontSwitchedHandler(FrontSwitched handler) = 0;

    // A system-wide hot key for this process; false when the machine refuses it.
    virtual bool registerHotKey(uint16_t keyCode, uint32_t flags) = 0;
    virtual void unregisterHotKey(uint16_t keyCode, uint32_t flags) = 0;
    // Called on the main thread when a hot key of this process is pressed or released; answers
    // whether a registration took it.
    using HotKeyEvent = std::function<bool(uint16_t keyCode, uint32_t flags, bool pressed)>;
    virtual void setHotKeyHandler(HotKeyEvent handler) = 0;
};
