#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PropertyList, RoundTripsEveryTypeInBothFormats) {
    Value::Dictionary dict{{"s", "text"},         {"i", 42},          {"r", 2.5},
                           {"b", true},           {"d", Value::Date{12345.0}},
                           {"data", Value::Data{1, 2, 3}}, {"a", Value::Array{1, "two", 3.0}},
                           {"nested", Value::Dictionary{{"x", -7}}}};
    Value original(dict);
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        auto parsed = PropertyList::parse(PropertyList::serialize(original, format).value());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, original) << parsed->description();
        EXPECT_TRUE(parsed->find("i")->isInteger());
        EXPECT_TRUE(parsed->find("r")->isReal());
    }
}

TEST(PropertyList, DamagedInputGivesAnErrorNotACrash) {
    const char* samples[] = {"", "not a plist", "<plist><dict><key>x</key>", "bplist00\x01\x02",
                             "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>x</integer>"};
    for (const char* s : samples) {
        std::string error;
        auto parsed = PropertyList::parse(s, &error);
        EXPECT_FALSE(parsed) << s;
        EXPECT_FALSE(error.empty()) << s;
    }
}

TEST(Value, IntegerViewIsRangeChecked) {
    EXPECT_EQ(Value(2.9).integerValue(), 2);
    EXPECT_EQ(Value(-2.9).integerValue(), -2);
    EXPECT_EQ(Value(true).integerValue(), 1);
    EXPECT_FALSE(Value(std::nan("")).integerValue());
    EXPECT_FALSE(Value(1e300).integerValue());
    EXPECT_FALSE(Value("12").integerValue());
}
