#include "platform/linux/UdevUSBDevices.h"

#include "platform/iokit/IOKitLib.h"

#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace {

// Events served in one run-loop pass; the rest wait for the next, so a flood cannot starve the loop.
constexpr int kEventsPerPass = 64;

// A 16-bit id as sysfs writes it ("056a"), or nullopt for anything else.
std::optional<int64_t> usbID(const char* text) {
    if (!text) return std::nullopt;
    std::string_view s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || value > 0xFFFF) return std::nullopt;
    return int64_t(value);
}

}  // namespace

UdevUSBDevices::UdevUSBDevices() {
    udev_ = udev_new();
    if (!udev_) return;
    // Listening starts before the first enumeration, so a device that comes in between is seen
    // (its event then finds it known).
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0 ||
                     udev_monitor_enable_receiving(monitor_) < 0)) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        resynchroniseLocked();
    }
    if (!monitor_) return;
    auto watch = [this] {
        watch_ = RunLoop::main().watchReadable(udev_monitor_get_fd(monitor_), [this] { serveMonitor(); });
    };
    if (RunLoop::isMainThread())
        watch();
    else
        RunLoop::main().perform(watch);
}

UdevUSBDevices::~UdevUSBDevices() {
    if (watch_) RunLoop::main().removeWatch(watch_);
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

std::vector<IOServiceRecord> UdevUSBDevices::services() {
    std::vector<IOServiceRecord> out;
    std::lock_guard lock(mutex_);
    // The list as udev has it now, not as far as the monitor's events have been served: a device
    // that came just before is present (its event then finds it known), and what changed is
    // announced as it would have been.
    Changes changes = resynchroniseLocked();
    if (!changes.empty() && handler_)
        RunLoop::main().perform([handler = handler_, changes] { handler(changes.added, changes.removed); });
    for (const auto& [path, service] : known_) out.push_back(service);
    std::sort(out.begin(), out.end(),
              [](const IOServiceRecord& a, const IOServiceRecord& b) { return a.registryID < b.registryID; });
    return out;
}

void UdevUSBDevices::setChangedHandler(IOKitBackend::ServicesChanged handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::optional<IOServiceRecord> UdevUSBDevices::describeLocked(udev_device* device) {
    auto vendor = usbID(udev_device_get_sysattr_value(device, "idVendor"));
    auto product = usbID(udev_device_get_sysattr_value(device, "idProduct"));
    if (!vendor || !product) return std::nullopt;
    uint64_t id = nextRegistryID_++;
    return IOServiceRecord{id,
                           kIOUSBDeviceClassName,
                           {{kUSBVendorID, Value(*vendor)},
                            {kUSBProductID, Value(*product)},
                            {"sessionID", Value(int64_t(id))}}};
}

UdevUSBDevices::Changes UdevUSBDevices::resynchroniseLocked() {
    Changes changes;
    if (!udev_) return changes;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (!enumerate) return changes;
    std::set<std::string> present;
    if (udev_enumerate_add_match_subsystem(enumerate, "usb") >= 0 &&
        udev_enumerate_add_match_property(enumerate, "DEVTYPE", "usb_device") >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0) {
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            std::string path = udev_list_entry_get_name(entry);
            present.insert(path);
            if (known_.count(path)) continue;
            udev_device* device = udev_device_new_from_syspath(udev_, path.c_str());
            if (!device) continue;
            if (auto service = describeLocked(device)) {
                changes.added.push_back(*service);
                known_.emplace(path, std::move(*service));
            }
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
    for (auto it = known_.begin(); it != known_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        changes.removed.push_back(it->second);
        it = known_.erase(it);
    }
    return changes;
}

void UdevUSBDevices::serveMonitor() {
    Changes changes;
    IOKitBackend::ServicesChanged handler;
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < kEventsPerPass; ++i) {
            errno = 0;
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (!device) {
                // Nothing more to read, or events were lost (a full socket buffer, a bad message):
                // then udev's list tells what changed meanwhile.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != 0) {
                    Changes missed = resynchroniseLocked();
                    changes.added.insert(changes.added.end(), missed.added.begin(), missed.added.end());
                    changes.removed.insert(changes.removed.end(), missed.removed.begin(), missed.removed.end());
                }
                break;
            }
            const char* action = udev_device_get_action(device);
            const char* syspath = udev_device_get_syspath(device);
            std::string path = syspath ? syspath : "";
            if (action && std::strcmp(action, "add") == 0 && !path.empty() && !known_.count(path)) {
                if (auto service = describeLocked(device)) {
                    changes.added.push_back(*service);
                    known_.emplace(path, std::move(*service));
                }
            } else if (action && std::strcmp(action, "remove") == 0) {
                if (auto it = known_.find(path); it != known_.end()) {
                    changes.removed.push_back(it->second);
                    known_.erase(it);
                }
            }
            udev_device_unref(device);
        }
        handler = handler_;
    }
    if (handler && !changes.empty()) handler(changes.added, changes.removed);
}
