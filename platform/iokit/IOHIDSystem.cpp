#include "platform/iokit/IOHIDSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"

#include <atomic>

namespace {

std::atomic<IOKitBackend::PostObserver> observer{nullptr};

}  // namespace

void IOKitBackend::setPostObserver(PostObserver postObserver) { observer.store(postObserver); }

IOKitBackend::PostObserver IOKitBackend::postObserver() { return observer.load(std::memory_order_relaxed); }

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
    IOKitBackend& backend = IOKitBackend::current();  // chooses the backend, and with it the observer
    auto service = IOObjectTable::shared().connection(connect);
    // A post on a null or closed connection never reaches the HID system.
    if (!service || service->className != kIOHIDSystemClass) event.status = MACH_SEND_INVALID_DEST;
    else event.status = backend.post(event);
    if (IOKitBackend::PostObserver observer = IOKitBackend::postObserver()) observer(event);
    return event.status;
}
