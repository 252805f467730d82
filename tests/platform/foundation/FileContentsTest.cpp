// A whole file read with system calls: every byte as stored, however large, and nothing for what
// cannot be read as a file.
#include "platform/foundation/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

TEST(FileContents, ReadsEveryByteAndNothingForWhatIsNoFile) {
    TempDir dir;
    std::string bytes("a\0b\n", 4);
    for (int i = 0; i < 20000; ++i) bytes += char('a' + i % 26);  // more than one read's worth
    for (const std::string& content : {std::string(), bytes}) {
        std::FILE* f = std::fopen(dir.file("f").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        EXPECT_EQ(readFileContents(dir.file("f")), content);
    }
    EXPECT_EQ(readFileContents(dir.file("missing")), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(readFileContents(dir.path()), std::nullopt) << "a folder";
    EXPECT_EQ(errno, EISDIR);
}
