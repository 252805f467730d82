#pragma once
// The IOKit calls the system makes: service lookup by matching dictionary, iterators, opening and
// releasing objects, framebuffer probes and USB matching notifications. Objects are small integer
// handles into the installed backend's registry (the virtual machine by default). Thread-safe.
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using kern_return_t = int;
using IOReturn = kern_return_t;
using mach_port_t = uint32_t;
using io_object_t = mach_port_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;
using io_connect_t = io_object_t;
using io_registry_entry_t = io_object_t;
using task_port_t = mach_port_t;
using IOOptionBits = uint32_t;
using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using SInt16 = int16_t;
using SInt32 = int32_t;

// A matching dictionary: "IOProviderClass" plus the properties a service must have. Null when
// none could be made. The lookup and notification calls consume it (they keep their own copy).
using CFMutableDictionaryRef = std::shared_ptr<Value::Dictionary>;
using CFDictionaryRef = std::shared_ptr<Value::Dictionary>;
// Such a dictionary goes when its last holder lets go; releasing it is accepted for the calls' sake.
inline void CFRelease(const CFDictionaryRef&) {}

inline constexpr mach_port_t MACH_PORT_NULL = 0;
inline constexpr mach_port_t IO_OBJECT_NULL = 0;
inline constexpr mach_port_t kIOMasterPortDefault = 0;
inline constexpr mach_port_t kIOMainPortDefault = 0;
inline constexpr mach_port_t bootstrap_port = 0;

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
inline constexpr kern_return_t KERN_FAILURE = 5;
inline constexpr kern_return_t KERN_INVALID_NAME = 15;
// What a message to a dead or null port answers with.
inline constexpr kern_return_t MACH_SEND_INVALID_DEST = 0x10000003;

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = IOReturn(0xe00002bc);
inline constexpr IOReturn kIOReturnNoMemory = IOReturn(0xe00002bd);
inline constexpr IOReturn kIOReturnNoResources = IOReturn(0xe00002be);
inline constexpr IOReturn kIOReturnNoDevice = IOReturn(0xe00002c0);
inline constexpr IOReturn kIOReturnNotPrivileged = IOReturn(0xe00002c1);
inline constexpr IOReturn kIOReturnBadArgument = IOReturn(0xe00002c2);
inline constexpr IOReturn kIOReturnUnsupported = IOReturn(0xe00002c7);
inline constexpr IOReturn kIOReturnNotOpen = IOReturn(0xe00002cd);
inline constexpr IOReturn kIOReturnNotReady = IOReturn(0xe00002d8);
inline constexpr IOReturn kIOReturnNotPermitted = IOReturn(0xe00002e2);
inline constexpr IOReturn kIOReturnNotFound = IOReturn(0xe00002f0);

// Matching dictionary keys and the classes the system asks for.
inline constexpr const char* kIOProviderClassKey = "IOProviderClass";
inline constexpr const char* kIOHIDSystemClass = "IOHIDSystem";
inline constexpr const char* kIOUSBDeviceClassName = "IOUSBDevice";
inline constexpr const char* kIOFramebufferClassName = "IOFramebuffer";
inline constexpr const char* kUSBVendorID = "idVendor";
inline constexpr const char* kUSBProductID = "idProduct";

// The caller's own task, for IOServiceOpen.
task_port_t mach_task_self();
kern_return_t mach_port_deallocate(task_port_t task, mach_port_t name);

kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);

// {"IOProviderClass": name}; null for a null name.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// Every registered service that matches, as a fresh iterator (empty when none matches).
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);
// The next object of the iterator (a new reference the caller releases), or 0 at the end.
io_object_t IOIteratorNext(io_iterator_t iterator);
bool IOIteratorIsValid(io_iterator_t iterator);
kern_return_t IOObjectRelease(io_object_t object);
// The service's class name ("IOHIDSystem", "IOUSBDevice", ...), or empty for no service.
std::string IOObjectGetClassName(io_object_t object);
// A property of a registry entry (for a USB device: "idVendor", "idProduct"), or nullopt.
std::optional<Value> IORegistryEntryGetProperty(io_registry_entry_t entry, const char* key);

kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type, io_connect_t* connect);
kern_return_t IOServiceClose(io_connect_t connect);

// Asks a service to probe; for a framebuffer the options carry transform requests (IOGraphics.h).
kern_return_t IOServiceRequestProbe(io_service_t service, uint32_t options);
