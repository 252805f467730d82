/*
 * Opens one connection to the HID system on construction and sends every event through it. The
 * latch setters update a modifier field and then announce it with a flags-changed event; key,
 * flags-changed and null events carry the sum of the latches, while special-function events carry
 * flags of 0. Apart from the null event and typed text, posts are placed at the pointer position
 * read just before. Play, fast and rewind may also send a null event, paced by a time the whole
 * process shares.
 */
#include "agent/hid/MyHIDDevice.h"

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/Clock.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string>

int64_t time_prev_media_key = 0;

namespace {

// Virtual key codes of the modifier keys, posted with their flags-changed events.
constexpr uint16_t kVK_Command = 55;
constexpr uint16_t kVK_Shift = 56;
constexpr uint16_t kVK_Option = 58;
constexpr uint16_t kVK_Control = 59;
constexpr uint16_t kVK_Function = 63;

constexpr uint8_t kAuxKeyDown = 0x0A;
constexpr uint8_t kAuxKeyUp = 0x0B;
constexpr int64_t kMediaKeyNudgeSeconds = 10;

// "%p" as the platform prints it: "0x0" for zero, lower-case hex otherwise (glibc would print
// "(nil)", and handing it a 32-bit integer is undefined).
std::string pointerText(uintptr_t value) {
    // Room for "0x", two digits per byte and the terminating zero: 19 bytes when uintptr_t has 8.
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%jx", uintmax_t(value));
    return text;
}

// One write(2) of the whole line: every modifier change prints it, and standard error's stdio
// formatting cost more than the post itself.
void writeModifierStateLine(uint32_t state) {
    static constexpr char kPrefix[] = "shiftState and cmdState is ";
    // Holds the prefix, "0x", up to 8 hex digits and the newline, so to_chars cannot run out of
    // space. No terminating zero is written, since write takes a length.
    char line[sizeof kPrefix + 2 + 2 * sizeof state + 1];
    std::memcpy(line, kPrefix, sizeof kPrefix - 1);
    char* end = line + sizeof kPrefix - 1;
    *end++ = '0';
    *end++ = 'x';
    end = std::to_chars(end, line + sizeof line, state, 16).ptr;
    *end++ = '\n';
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, size_t(end - line));
}

// Converting a NaN or an out-of-range double to an integer is undefined, so both are handled
// before the cast: -3.7 gives -3, 40000 gives 32767, NaN gives 0.
SInt16 truncatedCoordinate(double value) {
    if (std::isnan(value)) return 0;
    double whole = std::trunc(value);
    if (whole < std::numeric_limits<SInt16>::min()) return std::numeric_limits<SInt16>::min();
    if (whole > std::numeric_limits<SInt16>::max()) return std::numeric_limits<SInt16>::max();
    return SInt16(whole);
}

}  // namespace

MyHIDDevice::MyHIDDevice() {
    if (findHIDSystem(&hidsys) == KERN_SUCCESS)
        std::fputs("MyHIDDevice init worked\n", stderr);
    else
        std::fputs("failed to find the HID system\n", stderr);
}

kern_return_t MyHIDDevice::findHIDSystem(io_connect_t* connect) {
    CFMutableDictionaryRef matching = IOServiceMatching(kIOHIDSystemClass);
    if (!matching) {
        std::fputs("IOServiceMatching returned a NULL dictionary.\n", stderr);
        return KERN_FAILURE;
    }
    io_iterator_t iterator = IO_OBJECT_NULL;
    // This call consumes the reference to the matching dictionary, whether it succeeds or not, so
    // it must not be released here.
    kern_return_t status = IOServiceGetMatchingServices(kIOMainPortDefault, matching, &iterator);
    if (status != KERN_SUCCESS) {
        std::fprintf(stderr, "IOServiceGetMatchingServices returned %d\n", status);
        std::fputs("No cursor device found\n", stderr);
        return KERN_FAILURE;
    }
    io_service_t service = IOIteratorNext(iterator);
    // The service has its own reference, so the iterator can go now; doing it before the null
    // check covers both outcomes.
    IOObjectRelease(iterator);
    if (service == IO_OBJECT_NULL) {
        std::fputs("No cursor device found\n", stderr);
        return KERN_FAILURE;
    }
    status = IOServiceOpen(service, mach_task_self(), kIOHIDParamConnectType, connect);
    // An open connection does not depend on this reference, and releasing it before the status
    // check covers failure as well.
    IOObjectRelease(service);
    // The connection is set back to null on failure, so hidsys never keeps a leftover value from a
    // failed open.
    if (status != KERN_SUCCESS) {
        std::fprintf(stderr, "IOServiceOpen returned error 0x%X\n", unsigned(status));
        *connect = IO_OBJECT_NULL;
        std::fputs("No cursor device found\n", stderr);
        return KERN_FAILURE;
    }
    std::fprintf(stderr, "hidsys is at %s\n", pointerText(*connect).c_str());
    return KERN_SUCCESS;
}

void MyHIDDevice::globalMouseLocation(IOGPoint* location) {
    NSPoint mouse = NSEvent::mouseLocation();
    location->x = truncatedCoordinate(mouse.x);
    location->y = truncatedCoordinate(mouse.y);
}

IOReturn MyHIDDevice::postKeyCodeEvent(uint16_t keyCode, uint8_t down, uint8_t repeat) {
    NXEventData event{};
    event.key.keyCode = keyCode;
    event.key.repeat = repeat;
    IOGPoint location;
    globalMouseLocation(&location);
    return IOHIDPostEvent(hidsys, down == 1 ? NX_KEYDOWN : NX_KEYUP, location, &event, kNXEventDataVersion,
                          currFlagState(), kIOHIDSetGlobalEventFlags);
}

IOReturn MyHIDDevice::postModifierKeyCodeEvent(uint16_t keyCode) {
    NXEventData event{};
    event.key.keyCode = keyCode;
    IOGPoint location;
    globalMouseLocation(&location);
    // Printed before the post, so the line appears even when the post fails.
    writeModifierStateLine(currFlagState());
    return IOHIDPostEvent(hidsys, NX_FLAGSCHANGED, location, &event, kNXEventDataVersion, currFlagState(),
                          kIOHIDSetGlobalEventFlags);
}

IOReturn MyHIDDevice::postSystemDefineEvent(uint8_t keyType, uint8_t down) {
    NXEventData event{};
    IOGPoint location;
    globalMouseLocation(&location);
    IOReturn status = kIOReturnSuccess;
    if (keyType == NX_KEYTYPE_EJECT) {
        event.compound.subType = NX_SUBTYPE_EJECT_KEY;
        if (down) status = IOHIDPostEvent(hidsys, NX_SYSDEFINED, location, &event, kNXEventDataVersion, 0, 0);
    }
    // Eject pressed down sends two events, the eject-key one and then this one; if the first
    // fails, this one is skipped and the first status is returned. For other keys, and for eject
    // up, this is the only event.
    if (status == kIOReturnSuccess) {
        event.compound.subType = NX_SUBTYPE_AUX_CONTROL_BUTTONS;
        // Key type in bits 16 and up, down or up code in bits 8 to 15: NX_KEYTYPE_PLAY (16) gives
        // 0x100A00 when pressed and 0x100B00 when released.
        uint32_t data1 = (uint32_t(keyType) << 16) | (uint32_t(down ? kAuxKeyDown : kAuxKeyUp) << 8);
        event.compound.misc.L[0] = SInt32(data1);
        event.compound.misc.L[1] = SInt32(0xFFFFFFFFu);
        status = IOHIDPostEvent(hidsys, NX_SYSDEFINED, location, &event, kNXEventDataVersion, 0, 0);
    }
    // Runs whatever the status, and a failure of the null event does not reach the caller.
    nudgeAfterMediaKey(keyType);
    return status;
}

// Media keys wake the event system's media handling when it has been idle for a while.
void MyHIDDevice::nudgeAfterMediaKey(uint8_t keyType) {
    if (keyType != NX_KEYTYPE_PLAY && keyType != NX_KEYTYPE_FAST && keyType != NX_KEYTYPE_REWIND) return;
    int64_t now = Clock::shared().unixSeconds();
    // With a nudge at second 100, a key at 109 sends none and one at 110 does. The stored time
    // starts at 0, so the first media key passes.
    if (now - time_prev_media_key < kMediaKeyNudgeSeconds) return;
    postNULLEvent();
    time_prev_media_key = now;
}

IOReturn MyHIDDevice::postNULLEvent() {
    NXEventData event{};
    // The flags replace the system's global ones, so the latches are sent here too; a 0 would drop
    // a latched modifier.
    return IOHIDPostEvent(hidsys, NX_NULLEVENT, IOGPoint{0, 0}, &event, kNXEventDataVersion, currFlagState(),
                          kIOHIDSetGlobalEventFlags);
}

IOReturn MyHIDDevice::postUnicodeString(const std::string& text) { return IOHIDPostUnicodeString(hidsys, text); }

void MyHIDDevice::setLatch(int32_t& field, uint32_t flagBit, uint16_t keyCode, bool on) {
    if (on == (field != 0)) return;
    // Must change before the post, which reads the flags back through currFlagState; in the other
    // order the event would announce the old state. A release posts the same key code with the bit
    // gone.
    field = on ? int32_t(flagBit) : 0;
    postModifierKeyCodeEvent(keyCode);
}

void MyHIDDevice::setShiftState(bool on) { setLatch(shiftState, NX_SHIFTMASK, kVK_Shift, on); }
void MyHIDDevice::setCtrlState(bool on) { setLatch(ctrlState, NX_CONTROLMASK, kVK_Control, on); }
void MyHIDDevice::setAltState(bool on) { setLatch(altState, NX_ALTERNATEMASK, kVK_Option, on); }
void MyHIDDevice::setCmdState(bool on) { setLatch(cmdState, NX_COMMANDMASK, kVK_Command, on); }
void MyHIDDevice::setFnState(bool on) { setLatch(fnState, NX_SECONDARYFNMASK, kVK_Function, on); }

uint32_t MyHIDDevice::currFlagState() const {
    // Each field is 0 or its own distinct bit, so the sum equals a bitwise OR: shift 0x20000 and
    // command 0x100000 give 0x120000.
    return uint32_t(shiftState) + uint32_t(cmdState) + uint32_t(altState) + uint32_t(ctrlState) + uint32_t(fnState);
}
