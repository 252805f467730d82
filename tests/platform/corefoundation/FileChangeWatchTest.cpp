// A reader that has settled (its cache older than any file time's tick, so only the folder's watch
// tells it that something happened) sees every way another program can change the file.
#include "platform/foundation/PropertyList.h"
#include "tests/platform/corefoundation/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string settingsWith(int value) {
    return PropertyList::serialize(Value(Value::Dictionary{{"Value", value}})).value();
}

struct Change {
    const char* what;
    std::function<void(const std::string& folder, const std::string& file)> make;
    std::optional<Value> seen;
};

class SettledReader : public Preferences {
protected:
    void settle() {
        set("Value", Value(1));
        ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
        ASSERT_EQ(get("Value"), Value(1));
        // Past the short window after a change in which a read compares the file's bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(get("Value"), Value(1));
    }
};

TEST_F(SettledReader, SeesEveryChangeAnotherProgramMakes) {
    const Change changes[] = {
        {"another process's synchronise",
         [](auto&, auto&) {
             ASSERT_EQ(defaults({"write", std::string(kDomain), "Value", "-int", "2"}).status, 0);
         },
         Value(2)},
        {"a file renamed over it",
         [](auto&, auto& file) {
             writeFile(file + ".new", settingsWith(3));
             ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
         },
         Value(3)},
        {"the file deleted", [](auto&, auto& file) { ASSERT_TRUE(fs::remove(file)); }, std::nullopt},
        {"a rewrite in place within the same second, its times put back",
         [](auto&, auto& file) { rewriteInPlaceKeepingTimes(file, 4); }, Value(4)},
        {"the folder deleted and made again",
         [](auto& folder, auto& file) {
             fs::remove_all(folder);
             fs::create_directories(folder);
             writeFile(file, settingsWith(5));
         },
         Value(5)},
        {"the folder moved away and another put in its place",
         [](auto& folder, auto& file) {
             fs::rename(folder, folder + ".old");
             fs::create_directories(folder);
             writeFile(file, settingsWith(6));
         },
         Value(6)},
        {"a link to a file elsewhere, which then changes in place",
         [](auto& folder, auto& file) {
             std::string elsewhere = fs::path(folder).parent_path().string() + "/elsewhere.plist";
             writeFile(elsewhere, settingsWith(7));
             fs::create_symlink(elsewhere, file + ".link");
             fs::rename(file + ".link", file);
             ASSERT_EQ(CFPreferencesCopyAppValue("Value", kDomain), Value(7));
             rewriteInPlaceKeepingTimes(elsewhere, 8);
         },
         Value(8)},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove_all(folder + ".old");
        fs::remove(fs::path(folder).parent_path() / "elsewhere.plist");
        fs::remove(file);
        settle();
        change.make(folder, file);
        EXPECT_EQ(get("Value"), change.seen);
        // And the next change after that, once more without any look at the file in between.
        ASSERT_EQ(defaults({"write", std::string(kDomain), "Value", "-int", "9"}).status, 0);
        EXPECT_EQ(get("Value"), Value(9));
    }
}

// A forked child shares its parent's watch until it reads: its reads must not take the news that
// the parent has not read yet.
TEST_F(SettledReader, AForkedChildsReadsLeaveTheParentsNewsInPlace) {
    settle();
    ASSERT_EQ(defaults({"write", std::string(kDomain), "Value", "-int", "2"}).status, 0);
    pid_t child = fork();
    if (child == 0) _exit(get("Value") == Value(2) ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get("Value"), Value(2));
}

}  // namespace
