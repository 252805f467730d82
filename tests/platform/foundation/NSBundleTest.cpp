/*
 * Builds a small bundle in a temporary folder and checks how NSBundle finds its resources, reads
 * its Info.plist and loads its code. The fixture writes a fresh bundle for each of its tests but
 * no executable, which the loading test adds itself. The plain tests look at the running program
 * instead: which bundle holds the code of a class, and where the process arguments come from.
 */
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class BundleOnDisk : public testing::Test {
protected:
    // Contents/MacOS stays empty although the plist names the executable Sample, so loading fails
    // until a test puts a file there. The principal class is NSObject because the library that
    // later stands in for the plug-in defines it.
    void SetUp() override {
        root = dir.file("Sample.prefPane");
        fs::create_directories(root + "/Contents/Resources");
        fs::create_directories(root + "/Contents/MacOS");
        writeFile(root + "/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.quorva.Sample</string>
<key>CFBundleVersion</key><string>2.1</string>
<key>CFBundleExecutable</key><string>Sample</string>
<key>NSPrincipalClass</key><string>NSObject</string>
</dict></plist>)");
        writeFile(root + "/Contents/Resources/tablet_0.png", "png");
        writeFile(root + "/Contents/Resources/TrimEnabler.pkg", "pkg");
        writeFile(root + "/Contents/Resources/README", "plain");
    }
    TempDir dir;
    std::string root;
};

// Registered by the test program itself, so its bundle must differ from that of its base class,
// which the platform library registers.
class DefinedInTheTestProgram : public NSObject {
public:
    static void registerClass() { ClassBuilder<DefinedInTheTestProgram>("DefinedInTheTestProgram", "NSObject"); }
};
class NotRegistered : public NSObject {};

}  // namespace

TEST_F(BundleOnDisk, FindsResourcesByNameAndType) {
    auto bundle = NSBundle::bundleWithPath(root);
    ASSERT_TRUE(bundle);
    // The bundle reports paths with symbolic links resolved, so the expected path is made
    // canonical too; otherwise a temporary folder behind a link would not compare equal.
    std::string resources = fs::canonical(root).string() + "/Contents/Resources/";
    struct Case {
        const char* name;
        const char* type;
        std::optional<std::string> found;
    } cases[] = {
        {"tablet_0", "png", resources + "tablet_0.png"},
        {"TrimEnabler", ".pkg", resources + "TrimEnabler.pkg"},
        {"README", "", resources + "README"},
        {"tablet_90", "png", std::nullopt},
        {"tablet_0", "pkg", std::nullopt},
        {"", "png", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "." + c.type);
        EXPECT_EQ(bundle->pathForResource(c.name, c.type), c.found);
    }
}

TEST_F(BundleOnDisk, ReadsItsInfoDictionary) {
    auto bundle = NSBundle::bundleWithPath(root);
    ASSERT_TRUE(bundle);
    // Compares pointers: the trailing slash must lead to the same object, not to an equal second
    // one.
    EXPECT_EQ(bundle, NSBundle::bundleWithPath(root + "/"));  // one object per directory
    EXPECT_EQ(bundle->bundleIdentifier(), "com.quorva.Sample");
    ASSERT_TRUE(bundle->objectForInfoDictionaryKey(kCFBundleVersionKey));
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey(kCFBundleVersionKey), Value("2.1"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), nullptr);
    EXPECT_EQ(bundle->executablePath(), fs::canonical(root).string() + "/Contents/MacOS/Sample");
    EXPECT_EQ(bundle->principalClassName(), "NSObject");
    // NSObject is already registered in this process, yet the bundle gives no class until its own
    // code is loaded.
    EXPECT_EQ(bundle->principalClass(), nullptr);  // not loaded yet
}

TEST_F(BundleOnDisk, DamagedInfoPlistGivesAnEmptyDictionary) {
    // Cut off before any value. The folder is still a bundle and its resources can be found; only
    // a path that does not exist gives no bundle at all.
    writeFile(root + "/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
    auto bundle = NSBundle::bundleWithPath(root);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->infoDictionary().empty());
    EXPECT_EQ(bundle->bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(bundle->pathForResource("tablet_0", "png"));
    EXPECT_EQ(NSBundle::bundleWithPath(dir.file("missing.app")), nullptr);
}

TEST_F(BundleOnDisk, LoadsItsCodeAndFindsThePrincipalClass) {
    auto bundle = NSBundle::bundleWithPath(root);
    std::string error;
    // This failure must not stick: the same object is loaded again below once the executable
    // exists.
    EXPECT_FALSE(bundle->load(&error));  // no executable yet
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(bundle->isLoaded());

    // Any shared object serves as the plug-in's code: here the platform library itself.
    Dl_info info{};
    // dladdr returns 0 on failure, and otherwise names the file that contains the given address.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&NSBundle::mainBundle), &info), 0);
    // The name from dladdr may be relative, and a relative link target would be resolved from
    // Contents/MacOS, so it is made absolute first.
    fs::create_symlink(fs::canonical(info.dli_fname), root + "/Contents/MacOS/Sample");
    EXPECT_TRUE(bundle->load(&error)) << error;
    EXPECT_TRUE(bundle->isLoaded());
    ASSERT_TRUE(bundle->principalClass());
    EXPECT_EQ(bundle->principalClass()->name, "NSObject");
}

TEST(NSBundle, ClassesFindTheBundleThatHoldsTheirCode) {
    auto main = NSBundle::mainBundle();
    ASSERT_TRUE(main);
    // The test program lies outside any .app, so its bundle is its own directory.
    std::string executable = NSProcessInfo::processInfo()->executablePath();
    EXPECT_EQ(main->bundlePath(), fs::path(executable).parent_path().string());
    EXPECT_EQ(main->executablePath(), executable);

    DefinedInTheTestProgram::registerClass();
    DefinedInTheTestProgram local;
    // Asks by object, by registered type and by unregistered type. NotRegistered must give the
    // main bundle too, not the one of its base class NSObject.
    EXPECT_EQ(NSBundle::bundleForClass(&local), main);
    EXPECT_EQ(NSBundle::bundleForClass<DefinedInTheTestProgram>(), main);
    EXPECT_EQ(NSBundle::bundleForClass<NotRegistered>(), main);
    auto platform = NSBundle::bundleForClass<NSObject>();  // registered by the platform library
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->bundlePath(), fs::canonical(QUORVA_BUILD_DIR "/lib").string());
    // The cast gives the null pointer a type for the call; no object means no bundle.
    EXPECT_EQ(NSBundle::bundleForClass(static_cast<const NSObject*>(nullptr)), nullptr);
}

TEST(NSProcessInfo, ArgumentsComeFromMainOrTheKernel) {
    auto* info = NSProcessInfo::processInfo();
    // Read before setArguments below replaces the list, as this is the only point where the
    // process's real arguments can be checked.
    auto fromKernel = info->arguments();
    ASSERT_FALSE(fromKernel.empty());
    EXPECT_EQ(info->processName(), "test-platform-foundation");
    EXPECT_EQ(info->processIdentifier(), getpid());
    const char* argv[] = {"Clavora", "--nodelay", "login"};
    NSProcessInfo::setArguments(3, argv);
    EXPECT_EQ(info->arguments(), (std::vector<std::string>{"Clavora", "--nodelay", "login"}));
}
