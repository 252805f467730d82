#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/Clock.h"
#include "platform/iokit/IONotificationPort.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Seen {
    int calls = 0;
    std::vector<std::pair<int64_t, int64_t>> devices;  // vendor, product
    bool drain = true;
};

// Takes every device from the iterator (which arms the notification again), as the watchdog does.
void deviceAdded(void* refCon, io_iterator_t iterator) {
    auto* seen = static_cast<Seen*>(refCon);
    ++seen->calls;
    if (!seen->drain) return;
    while (io_object_t device = IOIteratorNext(iterator)) {
        seen->devices.push_back({IORegistryEntryGetProperty(device, kUSBVendorID)->integerValue().value_or(-1),
                                 IORegistryEntryGetProperty(device, kUSBProductID)->integerValue().value_or(-1)});
        IOObjectRelease(device);
    }
}

CFDictionaryRef digitizerMatching() {
    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    (*matching)[kUSBVendorID] = Value(int16_t(0x056A));
    (*matching)[kUSBProductID] = Value(int16_t(0x00EC));
    return matching;
}

void runMainLoop() { Clock::shared().advance(0); }

}  // namespace

TEST(USBNotifications, AnAttachedDigitizerFiresTheFirstMatchNotification) {
    VirtualMachine& vm = VirtualMachine::shared();
    vm.usb().attach(0x056A, 0x00EC);  // already there when the watch starts
    mach_port_t master = 0;
    ASSERT_EQ(IOMasterPort(bootstrap_port, &master), KERN_SUCCESS);
    IONotificationPortRef port = IONotificationPortCreate(master);
    ASSERT_TRUE(port);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port), kCFRunLoopDefaultMode);
    Seen seen;
    io_iterator_t iterator = 0;
    ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOFirstMatchNotification, digitizerMatching(), deviceAdded, &seen,
                                               &iterator),
              KERN_SUCCESS);
    mach_port_deallocate(mach_task_self(), master);

    // The first pass takes up the device already present and arms the notification.
    deviceAdded(&seen, iterator);
    EXPECT_EQ(seen.devices.size(), 1u);

    vm.usb().attach(0x056A, 0x00ED);  // another product: no match
    runMainLoop();
    EXPECT_EQ(seen.calls, 1);

    vm.usb().attach(0x056A, 0x00EC);
    EXPECT_EQ(seen.calls, 1);  // delivered by the main run loop
    runMainLoop();
    EXPECT_EQ(seen.calls, 2);
    ASSERT_EQ(seen.devices.size(), 2u);
    EXPECT_EQ(seen.devices.back(), std::make_pair(int64_t(0x056A), int64_t(0x00EC)));

    // A notification whose iterator was not read to its end is not armed.
    seen.drain = false;
    vm.usb().detach(0x056A, 0x00EC);
    vm.usb().attach(0x056A, 0x00EC);
    runMainLoop();
    EXPECT_EQ(seen.calls, 3);
    vm.usb().attach(0x056A, 0x00EC);
    runMainLoop();
    EXPECT_EQ(seen.calls, 3);
    seen.drain = true;
    deviceAdded(&seen, iterator);  // takes both waiting devices and arms it again
    EXPECT_EQ(seen.devices.size(), 4u);

    IONotificationPortDestroy(port);
    vm.usb().attach(0x056A, 0x00EC);
    runMainLoop();
    EXPECT_EQ(seen.calls, 4);
}

TEST(USBNotifications, DetachesReachTerminationNotificationsAndTheMasterPortCanFail) {
    VirtualMachine& vm = VirtualMachine::shared();
    while (vm.usb().detach(0x056A, 0x00EC)) {
    }
    runMainLoop();
    IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(port), kCFRunLoopDefaultMode);
    Seen gone;
    io_iterator_t iterator = 0;
    ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOTerminatedNotification, digitizerMatching(), deviceAdded, &gone,
                                               &iterator),
              KERN_SUCCESS);
    deviceAdded(&gone, iterator);
    EXPECT_TRUE(gone.devices.empty());
    vm.usb().attach(0x056A, 0x00EC);
    runMainLoop();
    EXPECT_EQ(gone.calls, 1);
    EXPECT_TRUE(vm.usb().detach(0x056A, 0x00EC));
    EXPECT_FALSE(vm.usb().detach(0x056A, 0x00EC));
    runMainLoop();
    EXPECT_EQ(gone.calls, 2);
    EXPECT_EQ(gone.devices.size(), 1u);
    IONotificationPortDestroy(port);

    vm.usb().setMasterPortStatus(KERN_FAILURE);
    mach_port_t master = 7;
    EXPECT_EQ(IOMasterPort(bootstrap_port, &master), KERN_FAILURE);
    EXPECT_EQ(master, MACH_PORT_NULL);
    vm.usb().setMasterPortStatus(KERN_SUCCESS);
}
