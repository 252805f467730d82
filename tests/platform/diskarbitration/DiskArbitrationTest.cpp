/*
 * Looks up a disk by its BSD name in a session, reads its description, and checks that a lookup
 * which cannot succeed gives null. What a lookup finds comes from the shared virtual machine, so
 * changing or removing disk0 there shows at the next lookup.
 */
#include "platform/diskarbitration/DiskArbitration.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

TEST(DiskArbitration, DescribesTheBuiltInDiskAndRefusesUnknownOnes) {
    DASessionRef session = DASessionCreate(kCFAllocatorDefault);
    ASSERT_TRUE(session);
    DADiskRef disk = DADiskCreateFromBSDName(kCFAllocatorDefault, session, "disk0");
    ASSERT_TRUE(disk);
    EXPECT_STREQ(DADiskGetBSDName(disk), "disk0");
    CFDictionaryRef description = DADiskCopyDescription(disk);
    ASSERT_TRUE(description);
    EXPECT_EQ(*description->at(kDADiskDescriptionMediaBSDNameKey).asString(), "disk0");
    EXPECT_EQ(description->at(kDADiskDescriptionMediaWholeKey), Value(true));
    EXPECT_EQ(description->at(kDADiskDescriptionDeviceInternalKey), Value(true));
    EXPECT_TRUE(description->at(kDADiskDescriptionDeviceModelKey).isString());
    CFRelease(description);
    CFRelease(disk);

    // Null for a name the machine does not have, for no name and for no session.
    EXPECT_FALSE(DADiskCreateFromBSDName(kCFAllocatorDefault, session, "disk9"));
    EXPECT_FALSE(DADiskCreateFromBSDName(kCFAllocatorDefault, session, nullptr));
    EXPECT_FALSE(DADiskCreateFromBSDName(kCFAllocatorDefault, nullptr, "disk0"));

    // A test can describe the disk otherwise, or take it away.
    VirtualMachine& vm = VirtualMachine::shared();
    vm.disks().setDescription("disk0", {{kDADiskDescriptionDeviceModelKey, Value("Some Other Disk")}});
    disk = DADiskCreateFromBSDName(kCFAllocatorDefault, session, "disk0");
    EXPECT_EQ(*DADiskCopyDescription(disk)->at(kDADiskDescriptionDeviceModelKey).asString(), "Some Other Disk");
    CFRelease(disk);
    // This comes last, because no later lookup in this test can find disk0 once it is gone.
    vm.disks().removeDisk("disk0");
    EXPECT_FALSE(DADiskCreateFromBSDName(kCFAllocatorDefault, session, "disk0"));
    CFRelease(session);
}
