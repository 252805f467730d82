// Every program of the build's bin/ answers --help, --version and an unknown option alike, with the
// version that the bundles carry.
#include "platform/foundation/NSBundle.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string bundleVersion(const std::string& bundle) {
    auto found = NSBundle::bundleWithPath(std::string(QUORVA_BUILD_DIR) + "/" + bundle);
    const Value* version = found ? found->objectForInfoDictionaryKey(kCFBundleShortVersionStringKey) : nullptr;
    return version && version->asString() ? *version->asString() : "";
}

TEST(ProgramCommandLines, HelpVersionAndAnUnknownOptionAreAnsweredAlikeByEveryProgram) {
    const std::string version = bundleVersion("Clavora.app");
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(bundleVersion("Quorva-System.prefPane"), version);

    std::set<std::string> programs;
    for (const auto& entry : fs::directory_iterator(QUORVA_BUILD_DIR "/bin")) programs.insert(entry.path().filename());
    for (const char* named : {"quorva-settings", "quorva-defaults", "quorva-notify", "quorva-display", "quorva-vm"})
        EXPECT_TRUE(programs.contains(named)) << named;

    for (const auto& name : programs) {
        SCOPED_TRACE(name);
        const std::string path = programPath(name);
        ProgramResult help = runProgram({path, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: " + name)) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_EQ(help.err, "");

        ProgramResult printed = runProgram({path, "--version"});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, name + " " + version + "\n");

        ProgramResult unknown = runProgram({path, "--no-such-option"});
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_TRUE(unknown.err.starts_with("Usage: " + name)) << unknown.err;
        EXPECT_NE(unknown.err.find("Try '" + name + " --help'"), std::string::npos) << unknown.err;
    }
}

}  // namespace
