#pragma once
// What the backend conformance suite asks of the desktop around a backend: start the backend in
// this process, and act as the desktop's user or system would (another application to the front,
// a display reconfiguration, a hot key typed on the keyboard), and tell what entered the desktop's
// event stream. One driver per backend built; each test runs in a process of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BackendDriver {
public:
    virtual ~BackendDriver() = default;

    // The backends built into the platform that have a driver.
    static std::vector<std::string> names();
    static std::unique_ptr<BackendDriver> make(const std::string& name);

    // Chooses the backend in this process; false (with the reason) when the desktop cannot be made.
    virtual bool start(std::string* error) = 0;
    // Key events that entered the desktop's event stream since start.
    virtual size_t injectedKeyEvents() = 0;
    // Another application of this session comes to the front; its pid.
    virtual int32_t bringAnotherApplicationToFront() = 0;
    // The main display changes its configuration; false when this desktop cannot.
    virtual bool reconfigureDisplays() = 0;
    // The user types the key combination on the keyboard: down, then up.
    virtual void typeHotKey(uint16_t keyCode, uint32_t flags) = 0;
};
