// The programs choose their backend before anything else: a name that no backend answers to is one
// line on standard error naming it and the backends built, and exit status 2; so is an injector
// of the live backend that QUORVA_INJECTOR names and none answers to.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kAgent = std::string(QUORVA_BUILD_DIR) + "/Clavora.app/Contents/MacOS/Clavora";

TEST(BackendChoice, AnUnknownBackendStopsEveryProgramAtOnce) {
    TempDir home;
    ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
    ScopedEnv backend("QUORVA_BACKEND", "nonsense");
    const std::vector<std::vector<std::string>> commands{{kAgent, "--nodelay"}, {programPath("quorva-settings")}};
    for (const auto& command : commands) {
        ProgramResult result = runProgram(command);
        EXPECT_EQ(result.status, 2) << command[0];
        EXPECT_NE(result.err.find("\"nonsense\""), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("virtual"), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(BackendChoice, AnUnknownInjectorStopsTheAgentOnTheLiveBackendAtOnce) {
    TempDir home;
    ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
    ScopedEnv backend("QUORVA_BACKEND", "x11");
    ScopedEnv injector("QUORVA_INJECTOR", "nonsense");
    ProgramResult result = runProgram({kAgent, "--nodelay"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("unknown injector \"nonsense\""), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
