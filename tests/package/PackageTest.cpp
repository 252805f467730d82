// The Debian package, made from this build as `make deb` makes it: what it holds next to the install
// tree, what lintian says of it, and its round trip through dpkg in a throwaway root. (Run by
// `make package-check` in the plain build; a sanitised tree's programs make the package slow.)
#include "platform/foundation/NSBundle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InstalledTree.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

class Package : public testing::Test {
protected:
    void SetUp() override {
        ProgramResult packed = runProgram({QUORVA_CPACK_COMMAND, "--config", QUORVA_BUILD_DIR "/CPackConfig.cmake",
                                           "-B", dir.file("package")});
        ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
        for (const auto& entry : fs::directory_iterator(dir.file("package")))
            if (entry.path().extension() == ".deb") deb = entry.path().string();
        ASSERT_FALSE(deb.empty()) << packed.out;
    }

    // The package's files and links, as paths without the leading "./".
    std::set<std::string> contents() {
        std::set<std::string> files;
        for (const auto& line : lines(runProgram({"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -t", deb}).out))
            if (!line.ends_with("/")) files.insert(line.substr(line.starts_with("./") ? 2 : 0));
        return files;
    }

    TempDir dir;
    std::string deb;
};

TEST_F(Package, HoldsTheInstallTreeWithComputedDependenciesAndNoMaintainerScripts) {
    ProgramResult installed = installBuild("/usr", dir.file("dest"));
    ASSERT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(contents(), filesUnder(dir.file("dest")));

    std::string control = runProgram({"dpkg-deb", "--info", deb}).out;
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_EQ(control.find(script), std::string::npos) << script;
    std::string depends = runProgram({"dpkg-deb", "--field", deb, "Depends"}).out;
    for (const char* library : {"libc6", "libcairo2", "libsystemd0", "libpangocairo-1.0-0"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // The version the bundles carry.
    auto agent = NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Clavora.app");
    ASSERT_TRUE(agent && agent->objectForInfoDictionaryKey(kCFBundleShortVersionStringKey));
    EXPECT_EQ(Value(lines(runProgram({"dpkg-deb", "--field", deb, "Version"}).out).at(0)),
              *agent->objectForInfoDictionaryKey(kCFBundleShortVersionStringKey));
}

TEST_F(Package, LintianFindsNoErrorsAndNoWarnings) {
    ProgramResult lintian = runProgram({"lintian", "--tag-display-limit", "0", deb});
    std::vector<std::string> found;
    for (const auto& line : lines(lintian.out))
        if (line.starts_with("E: ") || line.starts_with("W: ")) found.push_back(line);
    EXPECT_EQ(found, std::vector<std::string>{}) << lintian.out << lintian.err;
}

TEST_F(Package, DpkgInstallsItInAThrowawayRootAndRemovesEveryFileOfIt) {
    const std::string root = dir.file("root");
    for (const char* folder : {"info", "updates", "triggers"}) fs::create_directories(root + "/var/lib/dpkg/" + folder);
    writeFile(root + "/var/lib/dpkg/status", "");
    writeFile(root + "/var/lib/dpkg/available", "");
    auto dpkg = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"dpkg", "--force-not-root", "--root=" + root});
        ProgramResult result = runProgram(arguments);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    };
    auto leftOver = [&] {
        std::set<std::string> files = filesUnder(root);
        std::erase_if(files, [](const std::string& file) { return file.starts_with("var/lib/dpkg/"); });
        return files;
    };

    // The libraries it depends on are not in the empty root.
    dpkg({"--force-depends", "--install", deb});
    EXPECT_EQ(leftOver(), contents());
    // Removal keeps the configuration file, as dpkg does for what lies under /etc; purge takes it.
    dpkg({"--remove", "quorva"});
    EXPECT_EQ(leftOver(), std::set<std::string>{"etc/xdg/autostart/clavora.desktop"});
    dpkg({"--purge", "quorva"});
    EXPECT_EQ(leftOver(), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(root + "/usr")) << "the package's folders go with it";
}

}  // namespace
