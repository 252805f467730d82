#pragma once
// A udev test bed for one test (umockdev): devices from recorded descriptions (umockdev-record's
// format, in tests/support/devices/), added and removed while the test runs and announced as udev
// announces them. Test programs in folders named `linux` run under umockdev's preload, which
// points sysfs and udev (enumeration and monitor) of the test process and of the programs it
// starts at the newest test bed; elsewhere a test bed is only files.
//
//   UdevTestbed bed;
//   std::string digitizer = bed.add(UdevTestbed::recorded("digitizer"));  // announced "add"
//   bed.remove(digitizer);                                                 // announced "remove"
#include <string>

struct _UMockdevTestbed;

class UdevTestbed {
public:
    UdevTestbed();
    ~UdevTestbed();
    UdevTestbed(const UdevTestbed&) = delete;
    UdevTestbed& operator=(const UdevTestbed&) = delete;

    // A recorded description from tests/support/devices/<name>.umockdev.
    static std::string recorded(const std::string& name);

    // Adds the devices of a description that the test bed does not have yet, parents first, and
    // announces each; returns the sysfs path (/sys/...) of the first, the device the description
    // is about (its parents follow it, as umockdev-record writes them). Throws when the test bed
    // refuses one.
    std::string add(const std::string& description);
    // Announces the device's removal, then takes it and its children away.
    void remove(const std::string& syspath);
    void setAttribute(const std::string& syspath, const std::string& name, const std::string& value);
    // The real folder that stands for / (its sys/ is the test bed's sysfs).
    std::string root() const;

private:
    _UMockdevTestbed* testbed_;
};
