#include "platform/system/SystemPath.h"
#include "platform/system/asl.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(SystemLog, AppendsOneEscapedLinePerMessageThatPassesTheFilter) {
    TempDir dir;
    ScopedEnv log("QUORVA_LOG", dir.file("log"));
    aslclient client = asl_open(nullptr, "PreLoginAgents", 0);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(asl_set_filter(client, ASL_FILTER_MASK_UPTO(ASL_LEVEL_INFO)), ASL_FILTER_MASK_UPTO(ASL_LEVEL_DEBUG));
    aslmsg message = asl_new(ASL_TYPE_MSG);
    ASSERT_NE(message, nullptr);

    asl_log(client, message, ASL_LEVEL_INFO, "Start");
    asl_log(client, message, ASL_LEVEL_INFO, "Unrecognised argument '%s'", "two\nlines");
    asl_log(client, message, ASL_LEVEL_DEBUG, "dropped by the filter");
    asl_log(client, message, ASL_LEVEL_ERR, "%s", "100% \x01tab\there\r\\n");
    asl_log(client, message, 42, "%d", 7);  // out-of-range levels are clamped, then filtered

    EXPECT_EQ(readFile(dir.file("log")),
              "6 Start\n"
              "6 Unrecognised argument 'two\\nlines'\n"
              "3 100% \\x01tab\\there\\r\\n\n");
    asl_free(message);
    asl_close(client);
}

TEST(SystemLog, LinesAreAppendedToWhatIsThere) {
    TempDir dir;
    writeFile(dir.file("log"), "6 earlier\n");
    ScopedEnv log("QUORVA_LOG", dir.file("log"));
    asl_log(nullptr, nullptr, ASL_LEVEL_INFO, "later");
    EXPECT_EQ(readFile(dir.file("log")), "6 earlier\n6 later\n");
}

TEST(SystemPath, PlacesAbsolutePathsUnderTheRootWhenOneIsSet) {
    struct Case {
        const char* root;  // nullptr: unset
        const char* path;
        const char* mapped;
    } cases[] = {
        {nullptr, "/usr/libexec/authopen", "/usr/libexec/authopen"},
        {"", "/usr/libexec/authopen", "/usr/libexec/authopen"},
        {"/opt/stand-in-root", "/usr/sbin/system_profiler", "/opt/stand-in-root/usr/sbin/system_profiler"},
        {"/opt/stand-in-root/", "/Library/Preferences/x", "/opt/stand-in-root/Library/Preferences/x"},
        {"/opt/stand-in-root", "relative/file", "relative/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root ? c.root : "(unset)") + " " + c.path);
        ScopedEnv root("QUORVA_SYSTEM_ROOT", c.root ? c.root : "");
        if (!c.root) unsetenv("QUORVA_SYSTEM_ROOT");
        EXPECT_EQ(systemPath(c.path), c.mapped);
    }
}
