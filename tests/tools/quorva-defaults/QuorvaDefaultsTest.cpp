#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kDomain = "com.quorva.tooltest";

class QuorvaDefaults : public testing::Test {
protected:
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};

    static ProgramResult run(std::vector<std::string> args) {
        args.insert(args.begin(), programPath("quorva-defaults"));
        return runProgram(args);
    }
    std::optional<Value> stored(const std::string& key) {
        auto all = PropertyList::readFile(home.path() + "/quorva/preferences/" + kDomain + ".plist");
        auto value = all ? all->find(key) : nullptr;
        return value ? std::optional(*value) : std::nullopt;
    }
};

TEST_F(QuorvaDefaults, WritesTypedValuesAndReadsThemBackAlone) {
    struct Case {
        const char* type;
        const char* text;
        Value stored;
        const char* printed;
    };
    const Case cases[] = {
        {"-int", "42", Value(42), "42"},
        {"-int", "-7", Value(-7), "-7"},
        {"-float", "0.25", Value(0.25), "0.25"},
        {"-float", "2", Value(2.0), "2"},
        {"-float", "1e20", Value(1e20), "100000000000000000000"},
        {"-bool", "true", Value(true), "1"},
        {"-bool", "0", Value(false), "0"},
        {"-string", "two words", Value("two words"), "two words"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        ASSERT_EQ(run({"write", kDomain, "Key", c.type, c.text}).status, 0);
        EXPECT_EQ(stored("Key"), c.stored);
        auto read = run({"read", kDomain, "Key"});
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.out, std::string(c.printed) + "\n");
    }
}

TEST_F(QuorvaDefaults, ReadsAWholeDomainAsJSON) {
    ASSERT_EQ(run({"write", kDomain, "A", "-int", "1"}).status, 0);
    ASSERT_EQ(run({"write", kDomain, "B", "-string", "x"}).status, 0);
    ASSERT_EQ(run({"delete", kDomain, "A"}).status, 0);
    ASSERT_EQ(run({"write", kDomain, "C", "-float", "0.5"}).status, 0);
    auto read = run({"read", kDomain});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(nlohmann::json::parse(read.out, nullptr, false), nlohmann::json::parse(R"({"B":"x","C":0.5})"));
}

TEST_F(QuorvaDefaults, RefusesWhatItCannotDoWithAMessage) {
    ASSERT_EQ(run({"write", kDomain, "Present", "-int", "1"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"read", kDomain, "Missing"}, 1},
        {{"read", "com.quorva.nothing"}, 1},
        {{"delete", kDomain, "Missing"}, 1},
        {{"write", kDomain, "K", "-int", "12x"}, 1},
        {{"write", kDomain, "K", "-bool", "maybe"}, 1},
        {{"write", kDomain, "K", "-date", "1"}, 1},
        {{"write", "../outside", "K", "-int", "1"}, 1},
        {{"write", kDomain, "K", "-int"}, 2},
        {{"frobnicate", kDomain}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    EXPECT_FALSE(stored("K")) << "nothing refused was written";
    EXPECT_EQ(stored("Present"), Value(1));
}

}  // namespace
