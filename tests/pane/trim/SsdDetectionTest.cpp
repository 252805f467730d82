// The SSD question over the virtual machine's description of "disk0", and the reading of version
// components the System tab's operating-system rule relies on.
#include "pane/SystemPrefPaneView.h"
#include "pane/ZNTTrimEnablerUtils.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

namespace {

TEST(SsdDetection, OnlyTheBuiltInSolidStateWholeDiskCounts) {
    VirtualDisks& disks = VirtualMachine::shared().disks();
    EXPECT_TRUE(ZNTTrimEnablerUtils::quorvaSSDDetected());

    auto changed = [](const char* key, Value value) {
        Value::Dictionary description = VirtualDisks::builtInSSD();
        description[key] = std::move(value);
        return description;
    };
    auto without = [](std::initializer_list<const char*> keys) {
        Value::Dictionary description = VirtualDisks::builtInSSD();
        for (const char* key : keys) description.erase(key);
        return description;
    };
    struct Case {
        const char* name;
        Value::Dictionary description;
        bool detected;
    } cases[] = {
        {"external", changed("DADeviceInternal", Value(false)), false},
        {"removable", changed("DAMediaRemovable", Value(true)), false},
        {"a partition", changed("DAMediaWhole", Value(false)), false},
        {"internal as text", changed("DADeviceInternal", Value("Yes")), false},
        {"a hard disk", without({"DADeviceModel", "DAMediaName"}), false},
        {"model as a number", changed("DADeviceModel", Value(5)), true},  // the media name still says SSD
        {"model alone", changed("DAMediaName", Value("Media")), true},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disks.setDescription("disk0", c.description);
        EXPECT_EQ(ZNTTrimEnablerUtils::quorvaSSDDetected(), c.detected);
    }
    disks.removeDisk("disk0");
    EXPECT_FALSE(ZNTTrimEnablerUtils::quorvaSSDDetected());
}

TEST(SystemVersionComponent, ReadsLikeADecimalNumberFromItsStart) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"10", 10},       {"9", 9},         {"09", 9},         {"9b", 9},       {" 9", 9},
        {"+10", 10},      {"-3", -3},       {"", 0},           {"x9", 0},       {"-", 0},
        {"99999999999999999999999", 2147483647}, {"-99999999999999999999", -2147483648},
        {"2147483647", 2147483647}, {"2147483648", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemPrefPaneView::componentIntValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
