// Test programs run on the virtual clock: time moves only when a test advances it.
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    Clock::shared().useVirtualTime();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
