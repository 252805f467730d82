#pragma once
// Where the IOKit calls land: the services a machine has (the HID system, framebuffers, USB
// devices), HID posts, framebuffer probes and display parameters. The fronts in IOKitLib.h keep the
// handles and the matching; a backend only answers.
#include "platform/iokit/IOHIDSystem.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One registered service: its class, its properties, and an identity that stays the same for as
// long as the service exists (a detached and re-attached device gets a new one).
struct IOServiceRecord {
    uint64_t registryID = 0;
    std::string className;
    Value::Dictionary properties;
};

// One IOHIDPostEvent call as the HID system received it, with the status it answered.
struct PostedHIDEvent {
    UInt32 type = 0;
    IOGPoint location;
    NXEventData data{};
    UInt32 dataVersion = 0;
    IOOptionBits flags = 0;
    IOOptionBits options = 0;
    double time = 0;  // platform clock, seconds since 2001
    IOReturn status = kIOReturnSuccess;

    uint16_t keyCode() const { return data.key.keyCode; }
    int16_t repeat() const { return data.key.repeat; }
    int16_t subType() const { return data.compound.subType; }
    uint32_t data1() const { return uint32_t(data.compound.misc.L[0]); }
    uint32_t data2() const { return uint32_t(data.compound.misc.L[1]); }
    // A special-function key (system defined, auxiliary control buttons): its NX_KEYTYPE_* and
    // whether the key went down (0x0A in bits 8-15 of data1) rather than up.
    bool isAuxControlButton() const { return type == NX_SYSDEFINED && subType() == NX_SUBTYPE_AUX_CONTROL_BUTTONS; }
    uint8_t auxKeyType() const { return uint8_t(data1() >> 16); }
    bool auxKeyDown() const { return uint8_t(data1() >> 8) == 0x0A; }
};

class IOKitBackend {
public:
    virtual ~IOKitBackend() = default;

    // The implementation the fronts use: a stand-in installed by a test, else the chosen backend's.
    // Thread-safe.
    static IOKitBackend& current();
    static void install(IOKitBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    // Told of every IOHIDPostEvent call once it has its status, the posts that never reached a
    // backend (a null or closed connection) included: the virtual machine records them so. Set by a
    // backend as it starts (nullptr: none); called on the posting thread.
    using PostObserver = void (*)(const PostedHIDEvent& event);
    static void setPostObserver(PostObserver observer);
    static PostObserver postObserver();

    virtual kern_return_t masterPortStatus() = 0;
    // Every service registered now; a failing lookup returns its status and no services.
    virtual kern_return_t services(std::vector<IOServiceRecord>& out) = 0;
    virtual IOReturn open(const IOServiceRecord& service, uint32_t type) = 0;
    // Puts the event into the desktop's event stream and answers the post's status. Called only for
    // posts on an open connection to the HID system: the front answers the others itself.
    virtual IOReturn post(const PostedHIDEvent& event) = 0;
    virtual IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) = 0;
    virtual IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) = 0;
    virtual IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) = 0;

    // Called on the main thread with the services that appeared and went away.
    using ServicesChanged =
        std::function<void(const std::vector<IOServiceRecord>& added, const std::vector<IOServiceRecord>& removed)>;
    virtual void setServicesChangedHandler(ServicesChanged handler) = 0;
};
