#pragma once
// Posting low-level events into the HID event stream of the IOHIDSystem service: the event record
// (NXEventData), its event types, flag masks and special-key types, and IOHIDPostEvent itself.
// Open the service with IOServiceOpen(service, mach_task_self(), kIOHIDParamConnectType, &connect).
#include "platform/iokit/IOKitLib.h"

#include <cstdint>
#include <string>

inline constexpr uint32_t kIOHIDParamConnectType = 1;
inline constexpr uint32_t kNXEventDataVersion = 2;
// The event's flags become the system's current modifier state.
inline constexpr IOOptionBits kIOHIDSetGlobalEventFlags = 0x00000001;
inline constexpr IOOptionBits kIOHIDSetCursorPosition = 0x00000002;
inline constexpr IOOptionBits kIOHIDSetRelativeCursorPosition = 0x00000004;

// Event types.
inline constexpr uint32_t NX_NULLEVENT = 0;
inline constexpr uint32_t NX_LMOUSEDOWN = 1;
inline constexpr uint32_t NX_LMOUSEUP = 2;
inline constexpr uint32_t NX_MOUSEMOVED = 5;
inline constexpr uint32_t NX_KEYDOWN = 10;
inline constexpr uint32_t NX_KEYUP = 11;
inline constexpr uint32_t NX_FLAGSCHANGED = 12;
inline constexpr uint32_t NX_SYSDEFINED = 14;

// Modifier flag masks of the flags argument.
inline constexpr uint32_t NX_ALPHASHIFTMASK = 0x00010000;
inline constexpr uint32_t NX_SHIFTMASK = 0x00020000;
inline constexpr uint32_t NX_CONTROLMASK = 0x00040000;
inline constexpr uint32_t NX_ALTERNATEMASK = 0x00080000;
inline constexpr uint32_t NX_COMMANDMASK = 0x00100000;
inline constexpr uint32_t NX_NUMERICPADMASK = 0x00200000;
inline constexpr uint32_t NX_HELPMASK = 0x00400000;
inline constexpr uint32_t NX_SECONDARYFNMASK = 0x00800000;

// Subtypes of system-defined events.
inline constexpr uint16_t NX_SUBTYPE_AUX_CONTROL_BUTTONS = 8;
inline constexpr uint16_t NX_SUBTYPE_EJECT_KEY = 10;

// Special-function key types, carried in bits 16-23 of data1 of an auxiliary control button event.
inline constexpr uint8_t NX_KEYTYPE_SOUND_UP = 0;
inline constexpr uint8_t NX_KEYTYPE_SOUND_DOWN = 1;
inline constexpr uint8_t NX_KEYTYPE_BRIGHTNESS_UP = 2;
inline constexpr uint8_t NX_KEYTYPE_BRIGHTNESS_DOWN = 3;
inline constexpr uint8_t NX_KEYTYPE_CAPS_LOCK = 4;
inline constexpr uint8_t NX_KEYTYPE_HELP = 5;
inline constexpr uint8_t NX_POWER_KEY = 6;
inline constexpr uint8_t NX_KEYTYPE_MUTE = 7;
inline constexpr uint8_t NX_KEYTYPE_NUM_LOCK = 10;
inline constexpr uint8_t NX_KEYTYPE_CONTRAST_UP = 11;
inline constexpr uint8_t NX_KEYTYPE_CONTRAST_DOWN = 12;
inline constexpr uint8_t NX_KEYTYPE_LAUNCH_PANEL = 13;
inline constexpr uint8_t NX_KEYTYPE_EJECT = 14;
inline constexpr uint8_t NX_KEYTYPE_VIDMIRROR = 15;
inline constexpr uint8_t NX_KEYTYPE_PLAY = 16;
inline constexpr uint8_t NX_KEYTYPE_NEXT = 17;
inline constexpr uint8_t NX_KEYTYPE_PREVIOUS = 18;
inline constexpr uint8_t NX_KEYTYPE_FAST = 19;
inline constexpr uint8_t NX_KEYTYPE_REWIND = 20;
inline constexpr uint8_t NX_KEYTYPE_ILLUMINATION_UP = 21;
inline constexpr uint8_t NX_KEYTYPE_ILLUMINATION_DOWN = 22;
inline constexpr uint8_t NX_KEYTYPE_ILLUMINATION_TOGGLE = 23;

// A location on the screen, in whole points.
struct IOGPoint {
    SInt16 x = 0;
    SInt16 y = 0;
};

// The event record. Zero it before setting fields; only the part that the event type reads counts:
// `key` for key and flags-changed events, `compound` for system-defined events.
union NXEventData {
    struct {
        UInt16 origCharSet;
        SInt16 repeat;
        UInt16 charSet;
        UInt16 charCode;
        UInt16 keyCode;
        UInt16 origCharCode;
        SInt32 reserved1;
        UInt32 keyboardType;
        SInt32 reserved2;
        SInt32 reserved3;
        SInt32 reserved4;
        SInt32 reserved5[4];
    } key;
    struct {
        SInt16 reserved;
        SInt16 subType;
        union {
            float F[11];
            SInt32 L[11];
            SInt16 S[22];
            char C[44];
        } misc;
    } compound;
    struct {
        SInt32 x;
        SInt32 y;
    } mouseMove;
    UInt8 bytes[48];
};

// Posts one event into the HID event stream through an open IOHIDSystem connection. Returns the
// status of the post: kIOReturnSuccess, or the failure (a null or closed connection never posts).
IOReturn IOHIDPostEvent(io_connect_t connect, UInt32 eventType, IOGPoint location,
                        const NXEventData* eventData, UInt32 eventDataVersion, IOOptionBits eventFlags,
                        IOOptionBits options);

// Types the text (UTF-8) into the HID event stream as characters, as a keyboard event that carries
// a Unicode string does: what no key of the current layout need type (a long-press alternate).
// Returns the status: kIOReturnSuccess; kIOReturnBadArgument for text that is empty, longer than
// kIOHIDMaximumUnicodeStringLength bytes, not UTF-8 or holds a control character; or the failure
// (a null or closed connection never posts).
inline constexpr size_t kIOHIDMaximumUnicodeStringLength = 1024;
IOReturn IOHIDPostUnicodeString(io_connect_t connect, const std::string& text);
