#include "shared/settings/HiddenAtStartMarker.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using quorprefs::readHiddenAtStart;
using quorprefs::taskInProgress;
using quorprefs::touchFileForHiddenAtStart;
using quorprefs::untouchFileForHiddenAtStart;

const std::string kBuiltOpener = QUORVA_BUILD_DIR "/system-root/usr/libexec/authopen";

TEST(HiddenAtStartCommandLines, AreThePlatformsOwnTextWithoutASystemRoot) {
    unsetenv("QUORVA_SYSTEM_ROOT");
    for (bool rootIsEmpty : {false, true}) {
        std::unique_ptr<ScopedEnv> emptyRoot;
        if (rootIsEmpty) emptyRoot = std::make_unique<ScopedEnv>("QUORVA_SYSTEM_ROOT", "");
        EXPECT_EQ(quorprefs::hiddenAtStartReadCommandLine(),
                  "/usr/libexec/authopen /Library/Preferences/com.quorva.clavoraHiddenAtStart");
        EXPECT_EQ(quorprefs::hiddenAtStartWriteCommandLine(true),
                  "echo \"1\" | /usr/libexec/authopen -c -w /Library/Preferences/com.quorva.clavoraHiddenAtStart");
        EXPECT_EQ(quorprefs::hiddenAtStartWriteCommandLine(false),
                  "echo \"0\" | /usr/libexec/authopen -c -w /Library/Preferences/com.quorva.clavoraHiddenAtStart");
    }
}

// A stand-in system root with the built opener, in a temporary folder.
class HiddenAtStartMarker : public testing::Test {
protected:
    TempDir dir;
    std::string root = dir.file("root");
    std::unique_ptr<ScopedEnv> rootEnv = useRoot(root);

    std::unique_ptr<ScopedEnv> useRoot(const std::string& path) {
        return std::make_unique<ScopedEnv>("QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(path));
    }
    std::string opener() const { return root + "/usr/libexec/authopen"; }
    std::string marker() const { return hiddenAtStartMarkerUnder(root); }
    bool exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }
    static void waitForWrites() { ASSERT_TRUE(platform::waitForGlobalQueueIdle()); }
};

TEST_F(HiddenAtStartMarker, ReadIsHiddenOnlyForTheTrimmedTextOne) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        bool hidden;
    };
    const Case cases[] = {
        {"writtenHidden", "1\n", true},
        {"spacesAround", "  1 \t\r\n", true},
        {"noLineFeed", "1", true},
        {"writtenShown", "0\n", false},
        {"ten", "10\n", false},
        {"oneOne", "1 1\n", false},
        {"empty", "", false},
        {"notUtf8", "1\xff\n", false},
        {"noFile", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(marker());
        if (c.content) writeFile(marker(), *c.content);
        EXPECT_EQ(readHiddenAtStart(), c.hidden);
    }
    fs::create_directory(marker());  // unreadable as a file
    EXPECT_FALSE(readHiddenAtStart());
}

// Endless, blocking and oversized markers, and an opener that never ends, read as shown at once
// (or by the runner's deadline) and leave no process behind. A marker that does not exist yet is
// the normal case: nothing is said about it; every other trouble is one line while it lasts.
TEST_F(HiddenAtStartMarker, MarkersThatNeverEndOrNeverOpenReadAsShownAndSayItOnce) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* line;  // the one line on standard error, or nothing
    };
    const std::string pidFile = dir.file("opener.pid");
    const Case cases[] = {
        {"no marker yet", [] {}, nullptr},
        {"linked to an endless device", [&] { fs::create_symlink("/dev/zero", marker()); }, "not a regular file"},
        {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(marker().c_str(), 0600), 0); }, "not a regular file"},
        {"more than a line", [&] { writeFile(marker(), std::string(1 << 20, '1')); }, "bytes of output"},
        {"an opener that never ends",
         [&] {
             fs::remove(opener());
             writeFile(opener(), "#!/bin/sh\necho $$ > '" + pidFile + "'\nsleep 600\n");
             fs::permissions(opener(), fs::perms::owner_all);
         },
         "no end within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(marker());
        EXPECT_FALSE(readHiddenAtStart());  // the normal case ends the trouble before
        c.make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readHiddenAtStart());
        if (&c == &cases[1]) {
            EXPECT_FALSE(readHiddenAtStart()) << "the same trouble again says nothing";
        }
        std::string log = testing::internal::GetCapturedStderr();
        if (!c.line) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_NE(log.find("cannot read the hidden-at-start marker"), std::string::npos) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    // The opener that never ended was ended with the shell that ran it.
    pid_t pid = std::stoi(readFile(pidFile));
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
        std::string state;
        return !status || (status.ignore(4096, ')') >> state && state == "Z");
    }));
}

TEST_F(HiddenAtStartMarker, ReadWithoutTheOpenerIsShown) {
    writeFile(marker(), "1\n");
    fs::remove(opener());
    EXPECT_FALSE(readHiddenAtStart());
}

// The root comes from outside: with a space, quotes and shell syntax in it, the commands still
// reach the opener under it and run nothing else.
TEST_F(HiddenAtStartMarker, WriteThenReadRoundTripsUnderAnyRoot) {
    const std::string hostile = dir.file("it's a \"root\"; touch " + dir.file("injected") + " $(touch " +
                                         dir.file("substituted") + ") `touch " + dir.file("backquoted") + "`");
    for (const std::string& path : {root, hostile}) {
        SCOPED_TRACE(path);
        auto env = path == root ? nullptr : useRoot(path);
        const std::string file = hiddenAtStartMarkerUnder(path);

        touchFileForHiddenAtStart();
        waitForWrites();
        EXPECT_EQ(readFile(file), "1\n");
        EXPECT_TRUE(readHiddenAtStart());

        untouchFileForHiddenAtStart();
        waitForWrites();
        EXPECT_EQ(readFile(file), "0\n");
        EXPECT_FALSE(readHiddenAtStart());
    }
    for (const char* stray : {"injected", "substituted", "backquoted"}) EXPECT_FALSE(exists(dir.file(stray))) << stray;
}

TEST_F(HiddenAtStartMarker, SecondWriteWhileTheFirstRunsIsDropped) {
    // An opener that holds the write open until the test lets it go.
    fs::remove(opener());
    writeFile(opener(), "#!/bin/sh\n"
                        ": > '" + dir.file("started") + "'\n"
                        "while [ ! -e '" + dir.file("release") + "' ]; do sleep 0.01; done\n"
                        "exec '" + kBuiltOpener + "' \"$@\"\n");
    fs::permissions(opener(), fs::perms::owner_all);

    EXPECT_FALSE(taskInProgress());
    touchFileForHiddenAtStart();
    EXPECT_TRUE(taskInProgress());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return exists(dir.file("started")); }));
    fs::remove(dir.file("started"));
    untouchFileForHiddenAtStart();  // dropped: the first write still runs

    writeFile(dir.file("release"), "");
    waitForWrites();
    EXPECT_FALSE(taskInProgress());
    EXPECT_FALSE(exists(dir.file("started")));  // the opener ran once
    EXPECT_EQ(readFile(marker()), "1\n");

    untouchFileForHiddenAtStart();  // accepted again once the first has ended
    waitForWrites();
    EXPECT_EQ(readFile(marker()), "0\n");
}

TEST_F(HiddenAtStartMarker, FlagIsClearedWhenTheWriteFails) {
    struct Case {
        const char* name;
        std::string missing;  // removed before the failing write, restored after it
    };
    const Case cases[] = {
        {"noOpener", opener()},
        {"noFolder", root + "/Library/Preferences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(c.missing);
        touchFileForHiddenAtStart();
        waitForWrites();
        EXPECT_FALSE(taskInProgress());
        EXPECT_FALSE(exists(marker()));

        fs::create_directories(root + "/Library/Preferences");
        if (!exists(opener())) fs::create_symlink(kBuiltOpener, opener());
        untouchFileForHiddenAtStart();
        waitForWrites();
        EXPECT_EQ(readFile(marker()), "0\n");  // the next write was accepted
        fs::remove(marker());
    }
}

TEST_F(HiddenAtStartMarker, FollowUpRunsOnTheMainThreadAfterTheCommandHasEnded) {
    std::optional<std::string> contentSeen;
    bool onMainThread = false;
    touchFileForHiddenAtStart([&] {
        onMainThread = RunLoop::isMainThread();
        contentSeen = readFile(marker());
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return contentSeen.has_value(); }));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(contentSeen, "1\n");
    EXPECT_FALSE(taskInProgress());
}

}  // namespace
