#pragma once
// The virtual machine's disks: the disk-arbitration description of each whole disk by BSD name.
// "disk0" is the built-in SSD unless a test says otherwise. This process only; thread-safe.
#include "platform/foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

class VirtualDisks {
public:
    VirtualDisks();

    std::optional<Value::Dictionary> description(const std::string& bsdName) const;
    void setDescription(const std::string& bsdName, Value::Dictionary description);
    void removeDisk(const std::string& bsdName);

    // The description of the machine's built-in SSD.
    static Value::Dictionary builtInSSD();

private:
    mutable std::mutex mutex_;
    std::map<std::string, Value::Dictionary> disks_;
};
