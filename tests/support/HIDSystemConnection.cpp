/*
 * Finds the HID system service and opens its parameter connection, which the caller then owns.
 */
#include "tests/support/HIDSystemConnection.h"

#include "platform/iokit/IOHIDSystem.h"

io_connect_t openHIDSystemConnection() {
    io_iterator_t iterator = 0;
    if (IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(kIOHIDSystemClass), &iterator) != KERN_SUCCESS)
        return IO_OBJECT_NULL;
    io_service_t service = IOIteratorNext(iterator);
    IOObjectRelease(iterator);
    // Stays null unless the open below fills it in, so null also reports a failed open.
    io_connect_t connect = IO_OBJECT_NULL;
    IOServiceOpen(service, mach_task_self(), kIOHIDParamConnectType, &connect);
    IOObjectRelease(service);
    return connect;
}
