/*
 * Restarts the tablet driver from two triggers, a digitizer arriving on USB and a change of screen
 * parameters, which both end in restartDrivers. That call kills the driver processes at once and
 * leaves the launch to a delayed _restartDrivers, whose recorded time then limits how soon the
 * next restart may begin. Creating the shared instance registers both triggers, and usbIsHot
 * separates devices found at that moment from later arrivals.
 */
#include "agent/WacomDriverHelper.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"
#include "platform/iokit/IONotificationPort.h"
#include "shared/settings/Quorprefs.h"

#include <memory>
#include <string>

// Set after the first pass over the digitizer notification, never cleared.
static bool usbIsHot = false;

void DeviceAdded(void*, io_iterator_t iterator) {
    // Reading the iterator to its end is what arms the notification again.
    while (io_object_t device = IOIteratorNext(iterator)) IOObjectRelease(device);
    // Read on each pass, so a changed setting applies at the next arrival; a missing value counts
    // as 0 and means no restart.
    CFIndex reset = CFPreferencesGetAppIntegerValue(quorprefs::kResetDriversOnDigitizerInitialization,
                                                    quorprefs::kDomain, nullptr);
    // Not on the first pass: it runs while the shared instance is still being made.
    if (usbIsHot && reset != 0) WacomDriverHelper::sharedHelper()->restartDrivers(nullptr);
    // Set even when nothing was restarted, so only the very first pass is exempt.
    usbIsHot = true;
}

WacomDriverHelper* WacomDriverHelper::sharedHelper() {
    // The shared pointer itself lives on the heap and is never freed, so no destructor runs at
    // process exit while notifications may still refer to the helper.
    static auto* helper = [] {
        registerClass();
        return new std::shared_ptr<WacomDriverHelper>(std::make_shared<WacomDriverHelper>());
    }();
    return helper->get();
}

void WacomDriverHelper::registerClass() {
    // The notification observer and the delayed call refer to these methods by the same strings,
    // so a name changed here must change there too.
    ClassBuilder<WacomDriverHelper>("WacomDriverHelper", "NSObject")
        .action("restartDrivers:", &WacomDriverHelper::restartDrivers)
        .action("didChangeScreenParameters:", &WacomDriverHelper::didChangeScreenParameters)
        .action("_restartDrivers", &WacomDriverHelper::_restartDrivers);
}

WacomDriverHelper::WacomDriverHelper() {
    // Registered before the IOKit steps, so screen changes still restart the driver when the early
    // return below is taken.
    NSNotificationCenter::defaultCenter()->addObserver(this, "didChangeScreenParameters:",
                                                       NSApplicationDidChangeScreenParametersNotification, nullptr);

    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    (*matching)[kUSBVendorID] = Value(kDigitizerVendorID);
    (*matching)[kUSBProductID] = Value(kDigitizerProductID);

    mach_port_t masterPort = MACH_PORT_NULL;
    if (IOMasterPort(bootstrap_port, &masterPort) != KERN_SUCCESS || masterPort == MACH_PORT_NULL) return;

    // The port and its source stay for the life of the process.
    IONotificationPortRef notifyPort = IONotificationPortCreate(masterPort);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(notifyPort), kCFRunLoopDefaultMode);
    io_iterator_t digitizers = IO_OBJECT_NULL;
    IOServiceAddMatchingNotification(notifyPort, kIOFirstMatchNotification, matching, DeviceAdded, nullptr,
                                     &digitizers);
    // Called directly because the notification is armed only once its iterator has been drained;
    // without this pass no later arrival would be reported, and usbIsHot would stay false.
    DeviceAdded(nullptr, digitizers);
    mach_port_deallocate(mach_task_self(), masterPort);
}

// The interval since a past date is negative: a launch 2 s ago gives -2, which is above -5, and
// the call returns; one 6 s ago gives -6 and the restart goes ahead.
void WacomDriverHelper::restartDrivers(NSObject*) {
    // The time is that of the last launch, so requests before it (within 0.25 s) all go through.
    if (driversLastResetDate && driversLastResetDate->timeIntervalSinceNow() > -kDriverRestartMinInterval) return;
    _killDrivers();
    performSelectorAfterDelay("_restartDrivers", nullptr, kDriverRelaunchDelay);
}

void WacomDriverHelper::didChangeScreenParameters(NSNotification*) { restartDrivers(nullptr); }

void WacomDriverHelper::_killDrivers() {
    for (std::string_view name : kDriverProcessNames) killProcessesNamed(name);
}

void WacomDriverHelper::killProcessesNamed(std::string_view name) {
    for (const auto& application : NSWorkspace::sharedWorkspace()->runningApplications()) {
        auto executable = application->executableURL();
        if (executable && executable->lastPathComponent() == name) application->forceTerminate();
    }
}

void WacomDriverHelper::_restartDrivers() {
    for (std::string_view path : kDriverApplicationPaths)
        NSWorkspace::sharedWorkspace()->launchApplicationAtURL(NSURL::fileURLWithPath(std::string(path)), 0,
                                                               std::nullopt, nullptr);
    // Stamped after the launch calls without looking at their results, so the 5 s pause also
    // follows a launch that failed.
    driversLastResetDate = NSDate::date();
}
