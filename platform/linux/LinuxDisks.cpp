/*
 * Builds the disk arbitration dictionary for the name "disk0"; any other name gives nullopt. The
 * disks listed under sysfs are reordered with NVMe first, and the first one that is neither
 * removable nor external is described. The flags for whole, leaf, removable, ejectable, writable
 * and internal are constants, while name, size, block size, model and bus come from the chosen
 * disk.
 */
#include "platform/linux/LinuxDisks.h"

#include "platform/linux/BlockDevices.h"
#include "platform/system/SystemPath.h"

#include <algorithm>

std::optional<Value::Dictionary> LinuxDisks::diskDescription(const std::string& bsdName) {
    if (bsdName != "disk0") return std::nullopt;
    auto disks = blockDevices(systemPath("/sys/block"));
    // A stable partition keeps the listed order within each group: sda, nvme0n1, sdb becomes
    // nvme0n1, sda, sdb.
    std::stable_partition(disks.begin(), disks.end(), [](const BlockDevice& d) { return d.nvme; });
    auto builtIn = std::find_if(disks.begin(), disks.end(), [](const BlockDevice& d) { return !d.removable && !d.external; });
    if (builtIn == disks.end()) return std::nullopt;
    // A disk that reports no model goes by its device name, so the media name is never just the
    // suffix.
    std::string model = builtIn->model.empty() ? builtIn->name : builtIn->model;
    return Value::Dictionary{
        {kDADiskDescriptionMediaBSDNameKey, Value(bsdName)},
        {kDADiskDescriptionMediaNameKey, Value(model + (builtIn->solidState ? " Solid State Media" : " Media"))},
        {kDADiskDescriptionMediaSizeKey, Value(int64_t(builtIn->sizeBytes))},
        {kDADiskDescriptionMediaBlockSizeKey, Value(int64_t(builtIn->blockSize))},
        {kDADiskDescriptionMediaWholeKey, Value(true)},
        {kDADiskDescriptionMediaLeafKey, Value(false)},
        {kDADiskDescriptionMediaRemovableKey, Value(false)},
        {kDADiskDescriptionMediaEjectableKey, Value(false)},
        {kDADiskDescriptionMediaWritableKey, Value(true)},
        {kDADiskDescriptionDeviceModelKey, Value(model)},
        {kDADiskDescriptionDeviceProtocolKey, Value(builtIn->nvme ? "NVMe" : "ATA")},
        {kDADiskDescriptionDeviceInternalKey, Value(true)},
        {kDADiskDescriptionBusNameKey, Value(builtIn->nvme ? "NVMe" : "ATA")},
    };
}
