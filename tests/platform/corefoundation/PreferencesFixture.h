#pragma once
// A settings folder of its own for every test; the built quorva-defaults stands for another process.
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

constexpr CFStringRef kDomain = "com.quorva.preftest";

class Preferences : public testing::Test {
protected:
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    std::string folder = home.path() + "/quorva/preferences";
    std::string file = folder + "/" + std::string(kDomain) + ".plist";

    static ProgramResult defaults(std::vector<std::string> args) {
        args.insert(args.begin(), programPath("quorva-defaults"));
        return runProgram(args);
    }
    void set(const std::string& key, std::optional<Value> value) {
        CFPreferencesSetAppValue(key, std::move(value), kDomain);
    }
    std::optional<Value> get(const std::string& key) { return CFPreferencesCopyAppValue(key, kDomain); }

    // The file rewritten in place with {"Value": value} (of the same length as what it holds),
    // its times put back: a version that the file's identity cannot tell from the one before.
    static void rewriteInPlaceKeepingTimes(const std::string& path, int value) {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        std::string bytes = PropertyList::serialize(Value(Value::Dictionary{{"Value", value}})).value();
        ASSERT_EQ(bytes.size(), size_t(before.st_size));
        FILE* f = std::fopen(path.c_str(), "r+");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
};
