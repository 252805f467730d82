#pragma once
// A settings folder of its own for every test; the built quorva-defaults stands for another process.
#include "platform/corefoundation/CFPreferences.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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
};
