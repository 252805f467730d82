// The runtime folder for the session's sockets and locks: only a directory of the user's own that
// no one else may enter is taken, so no one else can plant links or sockets in it.
#include "platform/system/RuntimeDirectory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RuntimeDirectory, OnlyAPrivateDirectoryOfTheUsersOwnIsTaken) {
    TempDir dir;
    std::string own = dir.file("own"), open = dir.file("open"), link = dir.file("link"), file = dir.file("file");
    mkdir(own.c_str(), 0700);
    mkdir(open.c_str(), 0700);
    chmod(open.c_str(), 0777);
    ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
    writeFile(file, "");
    struct Case {
        const std::string& path;
        bool taken;
        const char* reason;
    } cases[] = {{own, true, ""},
                 {open, false, "may be entered by others (mode 0777)"},
                 {link, false, "is not a directory"},
                 {file, false, "is not a directory"},
                 {dir.file("missing"), false, "cannot be read"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(isPrivateDirectory(c.path, &error), c.taken) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(RuntimeDirectory, TheFallbackUnderTheTemporaryFolderIsMadePrivateAndAnotherOneRefused) {
    TempDir tmp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    ScopedEnv temporary("TMPDIR", tmp.path());
    std::string expected = tmp.file("quorva-runtime-" + std::to_string(getuid()));
    EXPECT_EQ(userRuntimeDirectory(), expected);
    struct stat info {};
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    chmod(expected.c_str(), 0777);  // as a folder made by someone else first would be
    std::string error;
    EXPECT_FALSE(userRuntimeDirectory(&error));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    if (getuid() == 0) {
        chmod(expected.c_str(), 0700);
        ASSERT_EQ(chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(userRuntimeDirectory(&error));
        EXPECT_NE(error.find("belongs to uid 65534"), std::string::npos) << error;
    }
}

}  // namespace
