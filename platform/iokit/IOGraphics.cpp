/*
 * Reads and writes a display's float parameters by resolving the service handle to its record and
 * handing that to the current backend.
 */
#include "platform/iokit/IOGraphics.h"

#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"

IOReturn IODisplayGetFloatParameter(io_service_t service, IOOptionBits, CFStringRef parameterName, float* value) {
    auto record = IOObjectTable::shared().service(service);
    // Stopping a stale handle or null pointer here gives the backend a real record and somewhere
    // to write.
    if (!record || !value) return kIOReturnBadArgument;
    return IOKitBackend::current().displayParameter(*record, parameterName, value);
}

IOReturn IODisplaySetFloatParameter(io_service_t service, IOOptionBits, CFStringRef parameterName, float value) {
    auto record = IOObjectTable::shared().service(service);
    if (!record) return kIOReturnBadArgument;
    return IOKitBackend::current().setDisplayParameter(*record, parameterName, value);
}
