#include "platform/iokit/IOKitLib.h"

#include <gtest/gtest.h>

TEST(IOObjects, IteratorsEndAndReleasedHandlesAreGone) {
    io_iterator_t iterator = 0;
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("IONoSuchClass"), &iterator),
              KERN_SUCCESS);
    EXPECT_TRUE(IOIteratorIsValid(iterator));
    EXPECT_EQ(IOIteratorNext(iterator), 0u);
    EXPECT_EQ(IOObjectRelease(iterator), KERN_SUCCESS);
    EXPECT_FALSE(IOIteratorIsValid(iterator));
    EXPECT_NE(IOObjectRelease(iterator), KERN_SUCCESS);
    EXPECT_EQ(IOIteratorNext(iterator), 0u);

    EXPECT_EQ(IOServiceMatching(nullptr), nullptr);
    EXPECT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, nullptr, &iterator), kIOReturnBadArgument);
    io_connect_t connect = 7;
    EXPECT_EQ(IOServiceOpen(0, mach_task_self(), 1, &connect), kIOReturnBadArgument);
    EXPECT_EQ(connect, 0u);
}
