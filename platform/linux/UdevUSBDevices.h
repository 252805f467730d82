#pragma once
// The machine's USB devices as udev knows them, presented as IOKit "IOUSBDevice" services with the
// "idVendor" and "idProduct" that USB matching asks for, and their arrivals and departures from
// udev's monitor, whose descriptor the main run loop serves (no polling). A device is remembered
// by its sysfs path: a departing device no longer reports its ids, so its departure is told from
// what it was when it came. A device that comes back is a new service. The list is read afresh
// at each call; without udev's monitor only what such a reading finds is announced.
// Thread-safe; the handler runs on the main thread.
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOKitBackend.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct udev;
struct udev_device;
struct udev_monitor;

class UdevUSBDevices {
public:
    // Registry identities of USB services count up from here, clear of the backend's others.
    static constexpr uint64_t kFirstRegistryID = 0x400000000;

    // Made on the main thread: the monitor joins the main run loop at once.
    UdevUSBDevices();
    ~UdevUSBDevices();
    UdevUSBDevices(const UdevUSBDevices&) = delete;
    UdevUSBDevices& operator=(const UdevUSBDevices&) = delete;

    // The devices present now, in the order they came.
    std::vector<IOServiceRecord> services();
    // Called with the devices that came and went, each change once, as the monitor or a reading of
    // the list finds them.
    void setChangedHandler(IOKitBackend::ServicesChanged handler);

private:
    struct Changes {
        std::vector<IOServiceRecord> added, removed;
        bool empty() const { return added.empty() && removed.empty(); }
    };
    // Enumerates udev's USB devices and brings the remembered ones in line; the lock held.
    Changes resynchroniseLocked();
    std::optional<IOServiceRecord> describeLocked(udev_device* device);
    void serveMonitor();  // main thread: the monitor's descriptor is readable

    std::mutex mutex_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    RunLoop::WatchId watch_ = 0;
    std::map<std::string, IOServiceRecord> known_;  // by sysfs path
    uint64_t nextRegistryID_ = kFirstRegistryID;
    IOKitBackend::ServicesChanged handler_;
};
