/*
 * Hands out session and disk objects and looks up what is known of a disk through the current
 * DiskBackend. A DADisk stores just its BSD name, so DADiskCopyDescription asks the backend anew
 * at each call. Both kinds of object leave as raw pointers that the caller must end with
 * CFRelease.
 */
#include "platform/diskarbitration/DiskArbitration.h"

#include "platform/backend/BackendSlot.h"

#include <memory>

struct DASession : CFObject {};

struct DADisk : CFObject {
    std::string bsdName;
};

namespace {

constinit BackendSlot<DiskBackend> backendSlot{&Backend::disks};

}  // namespace

DiskBackend& DiskBackend::current() { return backendSlot.current(); }

void DiskBackend::install(DiskBackend* backend) { backendSlot.install(backend); }

DASessionRef DASessionCreate(CFAllocatorRef) { return std::make_unique<DASession>().release(); }

DADiskRef DADiskCreateFromBSDName(CFAllocatorRef, DASessionRef session, const char* name) {
    // The backend must describe the name now, or no disk object is made.
    if (!session || !name || !*name || !DiskBackend::current().diskDescription(name)) return nullptr;
    auto disk = std::make_unique<DADisk>();
    disk->bsdName = name;
    return disk.release();  // CFRelease ends it
}

const char* DADiskGetBSDName(DADiskRef disk) { return disk ? disk->bsdName.c_str() : nullptr; }

CFDictionaryRef DADiskCopyDescription(DADiskRef disk) {
    if (!disk) return nullptr;
    auto description = DiskBackend::current().diskDescription(disk->bsdName);
    if (!description) return nullptr;
    return std::make_shared<Value::Dictionary>(std::move(*description));
}
