#include "shared/settings/SettingsDomain.h"

#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using quorprefs::Deliverable;
using quorprefs::kDomain;

// A fresh settings folder per test; the domain file on disk is what another process would see.
class SettingsDomain : public testing::Test {
protected:
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    std::string folder = home.path() + "/quorva/preferences";
    std::string file = folder + "/" + std::string(kDomain) + ".plist";

    Value::Dictionary onDisk() const {
        auto plist = PropertyList::readFile(file);
        return plist && plist->asDictionary() ? *plist->asDictionary() : Value::Dictionary{};
    }
    // What the user left in the domain before a deliverable starts.
    void storeOnDisk(const Value::Dictionary& values) {
        std::filesystem::create_directories(folder);
        writeFile(file, PropertyList::serialize(Value(values)).value());
    }
};

TEST_F(SettingsDomain, EmptyDomainGetsEachDeliverablesDefaultsWithTheirStoredTypes) {
    const Value::Dictionary paneDefaults{
        {"KeyRepeat", Value(0.0)},
        {"KeyRepeatDelay", Value(1.0)},
        {"KeyboardTransparancy", Value(0.0)},
        {"MinBrightnessOverride", Value(1)},
    };
    quorprefs::setupDefaults(Deliverable::Pane);
    EXPECT_EQ(onDisk(), paneDefaults);  // synchronised, and no legacy key from the pane

    Value::Dictionary agentDefaults = paneDefaults;
    agentDefaults["KeyboardHiddenAtStart"] = Value(0);
    quorprefs::setupDefaults(Deliverable::Agent);
    EXPECT_EQ(onDisk(), agentDefaults);  // ResetDriversOnDigitizerInitialization is never created
}

TEST_F(SettingsDomain, PresentValuesOfAnyTypeAreNeverReplaced) {
    const Value::Dictionary userValues{
        {"KeyRepeat", Value("fast")},
        {"KeyboardTransparancy", Value(0.25)},
        {"MinBrightnessOverride", Value(0)},
        {"KeyboardHiddenAtStart", Value(Value::Array{})},
    };
    storeOnDisk(userValues);
    quorprefs::setupDefaults(Deliverable::Agent);
    quorprefs::setupDefaults(Deliverable::Pane);

    Value::Dictionary expected = userValues;
    expected["KeyRepeatDelay"] = Value(1.0);
    EXPECT_EQ(onDisk(), expected);
    // A string where a float belongs reads as each side's fallback.
    EXPECT_EQ(quorprefs::getFloatFromKey(quorprefs::kKeyRepeat, kDomain, quorprefs::kAgentKeyRepeatFallback), 0.0f);
    EXPECT_EQ(quorprefs::getFloatFromKey(quorprefs::kKeyRepeat, kDomain, quorprefs::kPaneKeyRepeatFallback), 0.5f);
}

TEST_F(SettingsDomain, ReadersGiveNumbersAndOtherwiseTheirFallback) {
    struct Case {
        const char* key;
        std::optional<Value> stored;
        float asFloat;      // fallback 9.5
        uint32_t asUnsigned;  // fallback 77
    };
    const Case cases[] = {
        {"missing", std::nullopt, 9.5f, 77},
        {"one", Value(1), 1.0f, 1},
        {"minusOne", Value(-1), -1.0f, 0xFFFFFFFFu},
        {"beyond32Bits", Value(int64_t(0x100000005)), 4294967301.0f, 5},
        {"quarter", Value(0.25), 0.25f, 0},
        {"real", Value(2.9), 2.9f, 2},
        {"digits", Value("3"), 9.5f, 3},
        {"boolean", Value(true), 9.5f, 1},
        {"array", Value(Value::Array{Value(1)}), 9.5f, 77},
        {"date", Value(Value::Date{5}), 9.5f, 77},
    };
    Value::Dictionary stored;
    for (const Case& c : cases)
        if (c.stored) stored[c.key] = *c.stored;
    storeOnDisk(stored);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(quorprefs::getFloatFromKey(c.key, kDomain, 9.5f), c.asFloat);
        EXPECT_EQ(quorprefs::getUnsignedIntFromKey(c.key, kDomain, 77), c.asUnsigned);
    }
    EXPECT_EQ(quorprefs::getUnsignedIntFromKey("missing", kDomain, -1), 0xFFFFFFFFu);
}

// Without a session bus the distributed centre delivers inside the process, which is enough to see
// what a writer posts and what the domain file holds at that moment.
TEST_F(SettingsDomain, ChangedSettingIsStoredAsItsTypeAndSynchronisedBeforeItsNotification) {
    struct Seen {
        std::string name;
        bool hasObject;
        bool hasUserInfo;
        Value::Dictionary fileAtDelivery;
    };
    std::vector<Seen> seen;
    auto token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        std::nullopt, std::nullopt, [&](NSNotification* n) {
            seen.push_back({n->name(), n->objectName().has_value(), n->userInfo() != nullptr, onDisk()});
        });

    struct Case {
        std::string_view key;
        Value given;
        Value stored;
        std::string_view notification;
    };
    const Case cases[] = {
        {"KeyRepeat", Value(2.5f), Value(2.5), "com.quorva.quorprefs.keyboard.window.repeat"},
        {"KeyRepeatDelay", Value(4), Value(4.0), "com.quorva.quorprefs.keyboard.window.delay"},
        {"KeyboardTransparancy", Value(0.1f), Value(double(0.1f)), "com.quorva.quorprefs.keyboard.window.dims"},
        {"MinBrightnessOverride", Value(0), Value(0), "com.quorva.quorprefs.keyboard.brightness-override"},
        {"MinBrightnessOverride", Value(1.0), Value(1), "com.quorva.quorprefs.keyboard.brightness-override"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        seen.clear();
        quorprefs::writeChangedSetting(c.key, c.given);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !seen.empty(); }));
        RunLoop::main().runOnce(0.05);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].name, c.notification);
        EXPECT_FALSE(seen[0].hasObject);
        EXPECT_FALSE(seen[0].hasUserInfo);
        EXPECT_EQ(seen[0].fileAtDelivery[std::string(c.key)], c.stored);
    }

    // Keys outside the table and values that are no numbers change nothing and post nothing.
    seen.clear();
    const Value::Dictionary before = onDisk();
    quorprefs::writeChangedSetting("ResetDriversOnDigitizerInitialization", Value(1));
    quorprefs::writeChangedSetting(quorprefs::kKeyRepeat, Value("fast"));
    RunLoop::main().runOnce(0.05);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(onDisk(), before);
}

}  // namespace
