#include "platform/foundation/PropertyList.h"
#include "tests/platform/corefoundation/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

TEST_F(Preferences, IntegerAndBooleanReadersConvertAsCoreFoundationDoes) {
    struct Case {
        const char* key;
        std::optional<Value> stored;
        CFIndex integer;
        bool integerValid;
        bool boolean;
        bool booleanValid;
    };
    const Case cases[] = {
        {"integer", Value(7), 7, true, true, true},
        {"real", Value(2.9), 2, true, true, true},
        {"negativeReal", Value(-2.9), -2, true, true, true},
        {"hugeReal", Value(1e300), 0, false, true, true},
        {"digits", Value("12"), 12, true, true, true},
        {"letters", Value("x"), 0, false, false, false},
        {"partlyDigits", Value("12x"), 0, false, false, false},
        {"yes", Value("YES"), 0, false, true, true},
        {"true", Value(true), 1, true, true, true},
        {"false", Value(false), 0, true, false, true},
        {"date", Value(Value::Date{1}), 0, false, false, false},
        {"missing", std::nullopt, 0, false, false, false},
    };
    for (auto& c : cases) set(c.key, c.stored);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        Boolean valid = !c.integerValid;
        EXPECT_EQ(CFPreferencesGetAppIntegerValue(c.key, kDomain, &valid), c.integer);
        EXPECT_EQ(valid, c.integerValid);
        valid = !c.booleanValid;
        EXPECT_EQ(CFPreferencesGetAppBooleanValue(c.key, kDomain, &valid), c.boolean);
        EXPECT_EQ(valid, c.booleanValid);
    }
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("integer", kDomain, nullptr), 7);  // the flag may be null
}

TEST_F(Preferences, FirstWriteCreatesAPrivateXmlFileInItsFolder) {
    set("KeyRepeat", Value(0.5f));
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before synchronising";
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(readFile(file).starts_with("<?xml"));
    EXPECT_EQ(PropertyList::readFile(file), Value(Value::Dictionary{{"KeyRepeat", Value(0.5)}}));
}

TEST_F(Preferences, ChangesOfAnotherProcessAreReadWithoutSynchronising) {
    EXPECT_FALSE(get("Answer"));
    ASSERT_EQ(defaults({"write", std::string(kDomain), "Answer", "-int", "42"}).status, 0);
    EXPECT_EQ(get("Answer"), Value(42));
    ASSERT_EQ(defaults({"write", std::string(kDomain), "Answer", "-int", "43"}).status, 0);
    EXPECT_EQ(get("Answer"), Value(43));
    ASSERT_EQ(defaults({"delete", std::string(kDomain), "Answer"}).status, 0);
    EXPECT_FALSE(get("Answer"));
}

TEST_F(Preferences, UnsynchronisedWritesStayInThisProcessAndWinUntilSynchronised) {
    set("Mine", Value(1));
    auto other = defaults({"read", std::string(kDomain), "Mine"});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err, "");

    ASSERT_EQ(defaults({"write", std::string(kDomain), "Mine", "-int", "2"}).status, 0);
    EXPECT_EQ(get("Mine"), Value(1)) << "the local change wins over the file";
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(defaults({"read", std::string(kDomain), "Mine"}).out, "1\n");
}

TEST_F(Preferences, SynchroniseAppliesOnlyThisProcessesChanges) {
    ASSERT_EQ(defaults({"write", std::string(kDomain), "Doomed", "-string", "x"}).status, 0);
    EXPECT_EQ(get("Doomed"), Value("x"));  // this process has now read the file once
    ASSERT_EQ(defaults({"write", std::string(kDomain), "Theirs", "-int", "1"}).status, 0);
    set("Mine", Value(2));
    set("Doomed", std::nullopt);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(PropertyList::readFile(file), Value(Value::Dictionary{{"Mine", Value(2)}, {"Theirs", Value(1)}}));
}

TEST_F(Preferences, TwoProcessesWritingDifferentKeysAtOnceLoseNothing) {
    const int n = 40;
    auto loop = [&](const std::string& prefix) {
        return std::vector<std::string>{"/bin/sh", "-c",
                                        "for i in $(seq 1 " + std::to_string(n) + "); do '" +
                                            programPath("quorva-defaults") + "' write " + std::string(kDomain) +
                                            " " + prefix + "$i -int $i || exit 1; done"};
    };
    ChildProcess a(loop("A")), b(loop("B"));
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);
    auto keys = CFPreferencesCopyKeyList(kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    EXPECT_EQ(keys.size(), size_t(2 * n));
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(get("A" + std::to_string(i)), Value(i));
        EXPECT_EQ(get("B" + std::to_string(i)), Value(i));
    }
}

TEST_F(Preferences, DamagedFileIsMovedAsideNotOverwritten) {
    const char* damages[] = {"<plist><dict><key>x</key>", "<plist><array><integer>1</integer></array></plist>",
                             ""};
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        TempDir other;
        ScopedEnv otherConfig("XDG_CONFIG_HOME", other.path());
        std::string path = other.path() + "/quorva/preferences/" + std::string(kDomain) + ".plist";
        std::filesystem::create_directories(other.path() + "/quorva/preferences");
        writeFile(path, damage);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(get("x"));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

        set("After", Value(1));
        ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
        EXPECT_EQ(PropertyList::readFile(path), Value(Value::Dictionary{{"After", Value(1)}}));
        std::vector<std::string> aside;
        for (auto& entry : std::filesystem::directory_iterator(other.path() + "/quorva/preferences"))
            if (entry.path().string().starts_with(path + ".damaged-")) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damage);
    }
}

TEST_F(Preferences, DomainNamesThatAreNotPlainAreRefused) {
    for (const char* name : {"", "../escape", "a/b", "..", ".", ".hidden", "com..quorva", "com.quorva.", "dom ain"}) {
        SCOPED_TRACE(name);
        CFPreferencesSetAppValue("k", Value(1), name);
        EXPECT_FALSE(CFPreferencesAppSynchronize(name));
        EXPECT_FALSE(CFPreferencesCopyAppValue("k", name));
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/quorva/escape.plist"));
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing was written at all";
}

}  // namespace

// File times tick coarsely: a file rewritten in place within one tick, at the same size, keeps its
// whole identity. A reader that cached it moments ago must still see the new bytes.
TEST_F(Preferences, AFileRewrittenWithinOneTimestampTickIsStillSeen) {
    set("Value", Value(1));
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    ASSERT_EQ(get("Value"), Value(1));
    rewriteInPlaceKeepingTimes(file, 2);
    EXPECT_EQ(get("Value"), Value(2));
}
