// The files that start the agent on a real session, read by the desktop's own tools: the XDG
// autostart entry by desktop-file-validate, the systemd user unit by systemd-analyze (its
// ExecStart pointed at the built agent, since nothing is installed here). Any complaint fails.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const std::string kResources = QUORVA_SOURCE_DIR "/resources";
const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";

TEST(SessionStart, TheAutostartEntryIsValid) {
    ProgramResult result = runProgram({"desktop-file-validate", kResources + "/autostart/clavora.desktop"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

TEST(SessionStart, TheUserUnitVerifies) {
    TempDir dir;
    std::string unit = std::regex_replace(readFile(kResources + "/systemd/clavora.service"),
                                          std::regex("^ExecStart=[^ \n]+", std::regex::multiline),
                                          "ExecStart=" + kAgent);
    ASSERT_NE(unit.find("ExecStart=" + kAgent), std::string::npos);
    writeFile(dir.file("clavora.service"), unit);
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());  // the user manager systemd-analyze stands in for
    ProgramResult result = runProgram({"systemd-analyze", "--user", "--man=no", "verify", dir.file("clavora.service")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

}  // namespace
