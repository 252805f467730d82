/*
 * Posts events and text into the HID stream: each call first checks that the handle is an open
 * IOHIDSystem connection, then hands the work to the current backend. Event posts are also
 * reported to one process-wide observer, whatever their status; text posts are not.
 */
#include "platform/iokit/IOHIDSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"
#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<IOKitBackend::PostObserver> observer{nullptr};

// Characters, not keys: C0 and C1 controls and DELETE are keys' work (return, tab, delete).
bool isTypableText(const std::string& text) {
    // The limit counts UTF-8 bytes, not characters: 512 two-byte letters just fit.
    if (text.empty() || text.size() > kIOHIDMaximumUnicodeStringLength) return false;
    auto scalars = unicodeScalars(text);
    // Text that does not decode fails here too. Tab (0x09) and U+0085 are refused, while U+00A0
    // and above pass.
    return scalars && std::none_of(scalars->begin(), scalars->end(),
                                   [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
}

bool isOpenHIDSystem(io_connect_t connect) { return IOObjectTable::shared().isConnectionTo(connect, kIOHIDSystemClass); }

}  // namespace

void IOKitBackend::setPostObserver(PostObserver postObserver) { observer.store(postObserver); }

IOKitBackend::PostObserver IOKitBackend::postObserver() { return observer.load(std::memory_order_relaxed); }

IOReturn IOHIDPostEvent(io_connect_t connect, UInt32 eventType, IOGPoint location, const NXEventData* eventData,
                        UInt32 eventDataVersion, IOOptionBits eventFlags, IOOptionBits options) {
    PostedHIDEvent event;
    event.type = eventType;
    event.location = location;
    // With no eventData the record keeps its zeroed data.
    if (eventData) event.data = *eventData;
    event.dataVersion = eventDataVersion;
    event.flags = eventFlags;
    event.options = options;
    event.time = Clock::shared().now();
    IOKitBackend& backend = IOKitBackend::current();  // chooses the backend, and with it the observer
    // A post on a null or closed connection never reaches the HID system.
    if (!isOpenHIDSystem(connect)) event.status = MACH_SEND_INVALID_DEST;
    else event.status = backend.post(event);
    // The pointer is loaded once, so the one tested is the one called even if another thread
    // replaces it meanwhile.
    if (IOKitBackend::PostObserver observer = IOKitBackend::postObserver()) observer(event);
    return event.status;
}

IOReturn IOHIDPostUnicodeString(io_connect_t connect, const std::string& text) {
    // The connection is checked first, so bad text on a closed connection answers
    // MACH_SEND_INVALID_DEST, not kIOReturnBadArgument.
    if (!isOpenHIDSystem(connect)) return MACH_SEND_INVALID_DEST;
    if (!isTypableText(text)) return kIOReturnBadArgument;
    return IOKitBackend::current().postText(text);
}
