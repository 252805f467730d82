#pragma once
// Disk descriptions on Linux: "disk0" is the machine's built-in disk, the first internal whole disk
// that is neither removable nor on USB (NVMe first), described from sysfs (systemPath("/sys/block"))
// with the keys disk arbitration gives. Thread-safe.
#include "platform/diskarbitration/DiskArbitration.h"

class LinuxDisks : public DiskBackend {
public:
    std::optional<Value::Dictionary> diskDescription(const std::string& bsdName) override;
};
