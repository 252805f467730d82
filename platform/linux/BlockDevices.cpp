/*
 * Walks the sysfs block folder, drops names that are not whole disks and fills one record per
 * remaining entry from its attribute files. A missing, unreadable or empty attribute file reads as
 * an empty string or 0, so one absent attribute does not stop the listing.
 */
#include "platform/linux/BlockDevices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.pop_back();
    return line;
}

uint64_t number(const fs::path& path) {
    std::string text = firstLine(path);
    // strtoull would wrap a negative number to a huge unsigned one, so a leading minus gives 0.
    return text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

bool isDisk(const std::string& name) {
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "sr", "fd", "nbd", "md"})
        if (name.rfind(prefix, 0) == 0) return false;
    return true;
}

}  // namespace

std::vector<BlockDevice> blockDevices(const std::string& sysBlock) {
    std::vector<BlockDevice> disks;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(sysBlock, error)) {
        const fs::path& block = entry.path();
        BlockDevice disk;
        disk.name = block.filename().string();
        if (!isDisk(disk.name)) continue;
        disk.model = firstLine(block / "device" / "model");
        disk.sizeBytes = number(block / "size") * 512;  // sysfs counts 512-byte sectors
        // A 0 here means no usable value, and the record then keeps its default of 512.
        if (uint64_t logical = number(block / "queue" / "logical_block_size")) disk.blockSize = logical;
        disk.solidState = number(block / "queue" / "rotational") == 0;
        disk.discard = number(block / "queue" / "discard_max_bytes") > 0;
        disk.removable = number(block / "removable") != 0;
        std::error_code linkError;
        // The entry is a symlink into the device tree; only the resolved path names the bus.
        disk.external = fs::canonical(block, linkError).string().find("/usb") != std::string::npos;
        disk.nvme = disk.name.rfind("nvme", 0) == 0;
        disks.push_back(std::move(disk));
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(disks.begin(), disks.end(), [](const BlockDevice& a, const BlockDevice& b) { return a.name < b.name; });
    return disks;
}
