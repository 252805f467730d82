#pragma once
// The machine's whole disks as sysfs shows them under /sys/block: no loop, RAM, mapper, optical or
// network devices. Thread-safe.
#include <cstdint>
#include <string>
#include <vector>

struct BlockDevice {
    std::string name;  // sda, nvme0n1
    std::string model;
    uint64_t sizeBytes = 0;
    uint64_t blockSize = 512;
    bool solidState = false;  // not rotational
    bool discard = false;     // TRIM: the device takes discards
    bool removable = false;
    bool external = false;  // on a USB bus
    bool nvme = false;
};

// The disks below the folder (normally systemPath("/sys/block")), by name.
std::vector<BlockDevice> blockDevices(const std::string& sysBlock);
