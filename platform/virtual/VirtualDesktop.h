#pragma once
// The virtual machine's desktop session: the front application (Carbon app-switch events in every
// process that installed a handler), the screen saver and the screen lock (with the distributed
// notifications the system posts for them), global hot keys, the mouse location, the keyboard
// layout the session types with (VirtualKeyboardLayouts) and what holds the text focus. All of it
// is machine-wide. Thread-safe; effects reach handlers on the main run loop.
#include "platform/foundation/NSGeometry.h"
#include "platform/virtual/MachineState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VirtualMachine;

class VirtualDesktop {
public:
    explicit VirtualDesktop(VirtualMachine& machine) : machine_(machine) {}

    // The front application's process name ("" when none).
    std::string frontApplication() const;
    int32_t frontProcess() const;
    // False when no process of that name (or pid) is in the process table.
    bool setFrontApplication(const std::string& processName);
    bool setFrontProcess(int32_t pid);

    // Starting brings "ScreenSaverEngine" to the front and posts "com.apple.screensaver.didstart";
    // stopping posts "com.apple.screensaver.willstop", gives the front back and posts
    // "com.apple.screensaver.didstop". Each is a no-op when already in that state.
    void startScreenSaver();
    void stopScreenSaver();
    bool screenSaverRunning() const;
    // Posts "com.apple.screenIsLocked" / "com.apple.screenIsUnlocked".
    void lock();
    void unlock();
    bool locked() const;

    // The hot keys registered on the machine, by any process.
    std::vector<HotKeyState> hotKeys() const;
    // Presses and releases a hot key in this process, as the user's keyboard would: the registered
    // action runs on release, on the main run loop. False when this process holds no such key.
    bool pressHotKey(uint16_t keyCode, uint32_t flags);
    bool releaseHotKey(uint16_t keyCode, uint32_t flags);

    NSPoint mouseLocation() const;
    void setMouseLocation(NSPoint location);

    // The layout's name ("us" unless switched). Switching records a "keyboardLayout" event and
    // reaches the text input handlers of every process on the main run loop; false for a name
    // that is no layout of the machine, or when the machine's state cannot be written.
    std::string keyboardLayout() const;
    bool setKeyboardLayout(const std::string& name);
    // An editable text field took the focus (at that frame, when given) or the focus left it for
    // something else; recorded as a "textFocus" event. Every process that follows the text focus
    // hears the change. False when the machine's state could not be written.
    bool setTextFocus(const TextFocusState& focus);
    TextFocusState textFocus() const;

private:
    VirtualMachine& machine_;
};
