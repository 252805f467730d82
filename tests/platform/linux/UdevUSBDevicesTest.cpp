// USB devices from udev in a test bed of recorded devices: the list, and arrivals and departures
// from udev's monitor on the main run loop, a departure told by the device's sysfs path.
#include "platform/linux/UdevUSBDevices.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/UdevTestbed.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Device {
    int64_t vendor;
    int64_t product;
    bool operator==(const Device&) const = default;
};

Device idsOf(const IOServiceRecord& service) {
    EXPECT_EQ(service.className, kIOUSBDeviceClassName);
    return {service.properties.at(kUSBVendorID).integerValue().value_or(-1),
            service.properties.at(kUSBProductID).integerValue().value_or(-1)};
}

std::vector<Device> idsOf(const std::vector<IOServiceRecord>& services) {
    std::vector<Device> out;
    for (const auto& s : services) out.push_back(idsOf(s));
    return out;
}

const Device kDigitizer{0x056A, 0x00EC};
const Device kRootHub{0x1D6B, 0x0002};

const char* const kBadIDs =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
    "E: DEVTYPE=usb_device\n"
    "E: SUBSYSTEM=usb\n"
    "A: idVendor=tablet\n"
    "A: idProduct=12345\n";

// Every report of the monitor, with whether it came on the main thread.
struct Reports {
    struct Report {
        std::vector<IOServiceRecord> added, removed;
        bool onMain;
    };
    std::vector<Report> all;
    void listen(UdevUSBDevices& devices) {
        devices.setChangedHandler([this, main = std::this_thread::get_id()](const auto& added, const auto& removed) {
            all.push_back({added, removed, std::this_thread::get_id() == main});
        });
    }
    bool waitFor(size_t count) {
        return RunLoop::main().runUntil([&] { return all.size() >= count; }, 10);
    }
};

}  // namespace

TEST(UdevUSB, ListsTheUSBDevicesPresentWithTheirIDs) {
    UdevTestbed bed;
    bed.add(UdevTestbed::recorded("digitizer"));
    bed.add(kBadIDs);  // ids no USB device has: left out
    UdevUSBDevices devices;
    auto services = devices.services();
    EXPECT_EQ(idsOf(services), (std::vector<Device>{kRootHub, kDigitizer}));
    EXPECT_NE(services[0].registryID, services[1].registryID);
    EXPECT_EQ(devices.services()[0].registryID, services[0].registryID) << "the same device keeps its identity";
}

TEST(UdevUSB, ArrivalsAndDeparturesAreReportedOnceOnTheMainThread) {
    UdevTestbed bed;
    bed.remove(bed.add(UdevTestbed::recorded("digitizer")));  // leaves its hub
    UdevUSBDevices devices;
    ASSERT_EQ(idsOf(devices.services()), std::vector<Device>{kRootHub});
    Reports reports;
    reports.listen(devices);

    std::string digitizer = bed.add(UdevTestbed::recorded("digitizer"));  // the hub is there already
    ASSERT_TRUE(reports.waitFor(1));
    RunLoop::main().runUntil([] { return false; }, 0.2);
    ASSERT_EQ(reports.all.size(), 1u);
    EXPECT_EQ(idsOf(reports.all[0].added), std::vector<Device>{kDigitizer});
    EXPECT_TRUE(reports.all[0].removed.empty());
    EXPECT_TRUE(reports.all[0].onMain);
    IOServiceRecord arrived = reports.all[0].added[0];
    EXPECT_EQ(idsOf(devices.services()), (std::vector<Device>{kRootHub, kDigitizer}));

    // Gone from sysfs, the departure still names the device as it came.
    bed.remove(digitizer);
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_TRUE(reports.all[1].added.empty());
    ASSERT_EQ(reports.all[1].removed.size(), 1u);
    EXPECT_EQ(reports.all[1].removed[0].registryID, arrived.registryID);
    EXPECT_EQ(reports.all[1].removed[0].properties, arrived.properties);
    EXPECT_EQ(idsOf(devices.services()), std::vector<Device>{kRootHub});

    // Back again: a new service.
    bed.add(UdevTestbed::recorded("digitizer"));
    ASSERT_TRUE(reports.waitFor(3));
    ASSERT_EQ(reports.all[2].added.size(), 1u);
    EXPECT_NE(reports.all[2].added[0].registryID, arrived.registryID);
}

TEST(UdevUSB, ADeviceWithoutUsableIDsIsNeverReported) {
    UdevTestbed bed;
    UdevUSBDevices devices;
    Reports reports;
    reports.listen(devices);
    std::string bad = bed.add(kBadIDs);
    bed.remove(bad);
    bed.add(UdevTestbed::recorded("digitizer"));
    ASSERT_TRUE(reports.waitFor(1));
    RunLoop::main().runUntil([] { return false; }, 0.2);
    for (const auto& report : reports.all) {
        EXPECT_TRUE(report.removed.empty());
        for (const auto& added : idsOf(report.added)) EXPECT_TRUE(added == kDigitizer || added == kRootHub);
    }
}
