#pragma once
// Posts key, flags-changed, special-function and null events into the HID event stream, and holds
// the keyboard's five modifier latches that stamp every key and flags-changed event.
// Main thread only. Posts return their status; callers ignore failures.
#include "platform/foundation/NSObject.h"
#include "platform/iokit/IOHIDSystem.h"

#include <cstdint>
#include <string>

// Whole seconds (as time() counts them) of the last media-key nudge; 0 until the first. One per
// process, never reset.
extern int64_t time_prev_media_key;

class MyHIDDevice : public NSObject {
public:
    // init: opens the HID connection and reports on standard error whether it worked. The
    // instance is usable either way; without a connection every post fails.
    MyHIDDevice();

    // Opens the first IOHIDSystem service into *connect (0 on entry). 0, or KERN_FAILURE.
    kern_return_t findHIDSystem(io_connect_t* connect);
    // The pointer on the screen, each coordinate truncated toward zero.
    void globalMouseLocation(IOGPoint* location);

    // Key down when `down` is exactly 1, otherwise key up; flags are the latched modifiers.
    IOReturn postKeyCodeEvent(uint16_t keyCode, uint8_t down, uint8_t repeat);
    // A flags-changed event for the modifier's key code, with the latched modifiers as flags.
    IOReturn postModifierKeyCodeEvent(uint16_t keyCode);
    // An auxiliary control button event for an NX_KEYTYPE_* (eject also sends its eject-key event
    // on down); play, fast and rewind nudge the event system at most every 10 seconds.
    IOReturn postSystemDefineEvent(uint8_t keyType, uint8_t down);
    IOReturn postNULLEvent();
    // Types the text as characters rather than keys (IOHIDPostUnicodeString): what no key of the
    // layout types, a long-press alternate. The latches do not apply to it.
    IOReturn postUnicodeString(const std::string& text);

    // Latch or release one modifier; a flags-changed event goes out only when the field changes.
    void setShiftState(bool on);
    void setCtrlState(bool on);
    void setAltState(bool on);
    void setCmdState(bool on);
    void setFnState(bool on);

    // The latched modifiers: the sum of the five fields.
    uint32_t currFlagState() const;
    io_connect_t connection() const { return hidsys; }

private:
    void setLatch(int32_t& field, uint32_t flagBit, uint16_t keyCode, bool on);
    void nudgeAfterMediaKey(uint8_t keyType);

    io_connect_t hidsys = 0;
    int32_t shiftState = 0;
    int32_t cmdState = 0;
    int32_t altState = 0;
    int32_t ctrlState = 0;
    int32_t fnState = 0;
};
