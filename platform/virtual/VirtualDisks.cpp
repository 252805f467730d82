/*
 * Keeps a map from BSD name to description, filled with disk0 at construction. The accessors hold
 * the mutex for the whole map operation and hand out copies, so a caller can keep a description
 * after the disk is replaced or removed.
 */
#include "platform/virtual/VirtualDisks.h"

VirtualDisks::VirtualDisks() { disks_["disk0"] = builtInSSD(); }

std::optional<Value::Dictionary> VirtualDisks::description(const std::string& bsdName) const {
    std::lock_guard lock(mutex_);
    auto it = disks_.find(bsdName);
    if (it == disks_.end()) return std::nullopt;
    return it->second;
}

// Replaces the whole dictionary or adds a new disk; keys of an earlier description are not merged
// in.
void VirtualDisks::setDescription(const std::string& bsdName, Value::Dictionary description) {
    std::lock_guard lock(mutex_);
    disks_[bsdName] = std::move(description);
}

void VirtualDisks::removeDisk(const std::string& bsdName) {
    std::lock_guard lock(mutex_);
    disks_.erase(bsdName);
}

Value::Dictionary VirtualDisks::builtInSSD() {
    // Sizes are given as int64_t because the media size does not fit in 32 bits. It is a whole
    // number of blocks: 256060514304 / 512 = 500118192.
    return {
        {"DAMediaBSDName", Value("disk0")},
        {"DAMediaName", Value("QUORVA SSD 256GB Media")},
        {"DAMediaContent", Value("GUID_partition_scheme")},
        {"DAMediaSize", Value(int64_t(256060514304))},
        {"DAMediaBlockSize", Value(int64_t(512))},
        {"DAMediaWhole", Value(true)},
        {"DAMediaLeaf", Value(false)},
        {"DAMediaRemovable", Value(false)},
        {"DAMediaEjectable", Value(false)},
        {"DAMediaWritable", Value(true)},
        {"DADeviceModel", Value("QUORVA SSD 256GB")},
        {"DADeviceVendor", Value("Quorva")},
        {"DADeviceRevision", Value("1.0")},
        {"DADeviceProtocol", Value("SATA")},
        {"DADeviceInternal", Value(true)},
        {"DADevicePath", Value("IODeviceTree:/PCI0@0/SATA@1F,2/PRT0@0/PMP@0")},
        {"DABusName", Value("SATA")},
    };
}
