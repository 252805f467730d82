#pragma once
// IOKit matching notifications: a notification port with its run-loop source, and notifications for
// services that appear (first match, publish, matched) or go away (terminate). The callback runs on
// the main run loop once the port's source is in it, with the iterator of the new services; as on
// the platform, a notification is armed only while its iterator has been read to the end, so the
// caller takes the services already there from the iterator it is given first.
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/iokit/IOKitLib.h"

struct IONotificationPort;
using IONotificationPortRef = IONotificationPort*;
using IOServiceMatchingCallback = void (*)(void* refcon, io_iterator_t iterator);

inline constexpr const char* kIOFirstMatchNotification = "IOServiceFirstMatch";
inline constexpr const char* kIOPublishNotification = "IOServicePublish";
inline constexpr const char* kIOMatchedNotification = "IOServiceMatched";
inline constexpr const char* kIOTerminatedNotification = "IOServiceTerminate";

// A new port on the master port (MACH_PORT_NULL or the one IOMasterPort gave).
IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
void IONotificationPortDestroy(IONotificationPortRef notify);
// The port keeps its source; the caller does not release it.
CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify);

// Consumes the matching dictionary. *notification is an iterator over the matching services present
// now (none for kIOTerminatedNotification); later matches are added to it.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification);
