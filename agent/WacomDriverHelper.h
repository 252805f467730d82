#pragma once
// The tablet driver watchdog: restarts the tablet driver (force-quits its processes, launches its
// applications 0.25 s later) when the digitizer comes up on USB, if the settings ask for it, and
// whenever the screen parameters change; never twice within 5 s. Main thread only.
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/iokit/IOKitLib.h"

#include <array>
#include <optional>
#include <string_view>

class NSNotification;

// The digitizer on the bus.
inline constexpr int16_t kDigitizerVendorID = 1386;   // 0x056A
inline constexpr int16_t kDigitizerProductID = 236;   // 0x00EC

// The driver's processes, stopped in this order, by the file name of their executable.
inline constexpr std::array<std::string_view, 5> kDriverProcessNames{
    "WacomTabletDriver", "TabletDriver", "PenTabletDriver", "ConsumerTouchDriver", "WacomTouchDriver"};
// The driver's applications, launched again in this order.
inline constexpr std::array<std::string_view, 2> kDriverApplicationPaths{
    "/Library/Application Support/Tablet/PenTabletDriver.app",
    "/Library/Application Support/Tablet/WacomTabletDriver.app"};

inline constexpr double kDriverRelaunchDelay = 0.25;      // seconds between stopping and launching
inline constexpr double kDriverRestartMinInterval = 5.0;  // seconds between two restarts

// The IOKit callback for newly matched digitizers. The first pass (over the devices already
// present) never restarts; later ones do when ResetDriversOnDigitizerInitialization is nonzero.
void DeviceAdded(void* refCon, io_iterator_t iterator);

class WacomDriverHelper : public NSObject {
public:
    // Created on first use (the application controller's launch), never destroyed; creating it
    // starts the watching.
    static WacomDriverHelper* sharedHelper();
    static void registerClass();

    // init: observes the screen-parameter notification and, given an IOKit master port, the
    // digitizer's first-match notification on the main run loop.
    WacomDriverHelper();

    // Restarts the driver unless the last launch lies less than 5 s in the past.
    void restartDrivers(NSObject* sender);
    // Any screen-parameter change restarts the driver, whatever the settings say.
    void didChangeScreenParameters(NSNotification* notification);

    void _killDrivers();
    // Force-quits every running application of the user whose executable's file name is exactly
    // `name` (case-sensitive).
    void killProcessesNamed(std::string_view name);
    // Launches the driver applications (failures are ignored) and records the time.
    void _restartDrivers();

    // When the driver applications were last launched again; none before the first restart.
    std::optional<NSDate> driversLastResetDate;
};
