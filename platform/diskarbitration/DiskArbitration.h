#pragma once
// Disk arbitration: a session, a disk object for a BSD name, and the disk's description dictionary.
// Objects are CoreFoundation objects (CFRelease them); a description is a shared dictionary.
// The virtual machine describes "disk0" as the built-in SSD. Thread-safe.
#include "platform/corefoundation/CFBase.h"
#include "platform/iokit/IOKitLib.h"

#include <optional>
#include <string>

struct DASession;
struct DADisk;
using DASessionRef = DASession*;
using DADiskRef = DADisk*;

// Keys of a description.
inline constexpr const char* kDADiskDescriptionMediaBSDNameKey = "DAMediaBSDName";
inline constexpr const char* kDADiskDescriptionMediaNameKey = "DAMediaName";
inline constexpr const char* kDADiskDescriptionMediaContentKey = "DAMediaContent";
inline constexpr const char* kDADiskDescriptionMediaSizeKey = "DAMediaSize";
inline constexpr const char* kDADiskDescriptionMediaBlockSizeKey = "DAMediaBlockSize";
inline constexpr const char* kDADiskDescriptionMediaWholeKey = "DAMediaWhole";
inline constexpr const char* kDADiskDescriptionMediaLeafKey = "DAMediaLeaf";
inline constexpr const char* kDADiskDescriptionMediaRemovableKey = "DAMediaRemovable";
inline constexpr const char* kDADiskDescriptionMediaEjectableKey = "DAMediaEjectable";
inline constexpr const char* kDADiskDescriptionMediaWritableKey = "DAMediaWritable";
inline constexpr const char* kDADiskDescriptionDeviceModelKey = "DADeviceModel";
inline constexpr const char* kDADiskDescriptionDeviceVendorKey = "DADeviceVendor";
inline constexpr const char* kDADiskDescriptionDeviceRevisionKey = "DADeviceRevision";
inline constexpr const char* kDADiskDescriptionDeviceProtocolKey = "DADeviceProtocol";
inline constexpr const char* kDADiskDescriptionDeviceInternalKey = "DADeviceInternal";
inline constexpr const char* kDADiskDescriptionDevicePathKey = "DADevicePath";
inline constexpr const char* kDADiskDescriptionBusNameKey = "DABusName";

// Where the disk descriptions come from.
class DiskBackend {
public:
    virtual ~DiskBackend() = default;
    static DiskBackend& current();
    static void install(DiskBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    virtual std::optional<Value::Dictionary> diskDescription(const std::string& bsdName) = 0;
};

DASessionRef DASessionCreate(CFAllocatorRef allocator);
// Null for no session, no name, or a name that names no disk of the machine.
DADiskRef DADiskCreateFromBSDName(CFAllocatorRef allocator, DASessionRef session, const char* name);
const char* DADiskGetBSDName(DADiskRef disk);
// Null when the disk has no description.
CFDictionaryRef DADiskCopyDescription(DADiskRef disk);
