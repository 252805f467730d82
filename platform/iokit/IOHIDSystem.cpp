#include "platform/iokit/IOHIDSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"

IOReturn IOHIDPostEvent(io_connect_t connect, UInt32 eventType, IOGPoint location, const NXEventData* eventData,
                        UInt32 eventDataVersion, IOOptionBits eventFlags, IOOptionBits options) {
    PostedHIDEvent event;
    event.type = eventType;
    event.location = location;
    if (eventData) event.data = *eventData;
    event.dataVersion = eventDataVersion;
    event.flags = eventFlags;
    event.options = options;
    event.time = Clock::shared().now();
    auto service = IOObjectTable::shared().connection(connect);
    // A post on a null or closed connection never reaches the HID system; it is still recorded.
    if (!service || service->className != kIOHIDSystemClass) event.status = MACH_SEND_INVALID_DEST;
    return IOKitBackend::current().post(event);
}
