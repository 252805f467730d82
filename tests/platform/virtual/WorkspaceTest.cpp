#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSAppleScript.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

std::shared_ptr<NSRunningApplication> runningNamed(const std::string& name) {
    for (auto& app : NSWorkspace::sharedWorkspace()->runningApplications())
        if (app->localizedName() == name) return app;
    return nullptr;
}

// An application bundle under the system root, with its executable's name in its Info.plist.
void makeBundle(const std::string& root, const std::string& path, const std::string& executable) {
    std::filesystem::create_directories(root + path + "/Contents/MacOS");
    writeFile(root + path + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>" + executable + "</string>"
              "<key>CFBundleIdentifier</key><string>com.example." + executable + "</string></dict></plist>\n");
}

}  // namespace

TEST(Workspace, RunningApplicationsAreTheUsersOwnAndForceQuitEndsThem) {
    VirtualMachine& vm = VirtualMachine::shared();
    const std::string tablet = "/Library/Application Support/Tablet/";
    int32_t driver = vm.workspace().addProcess(
        "WacomTabletDriver", tablet + "WacomTabletDriver.app/Contents/MacOS/WacomTabletDriver", "com.example.tablet");
    vm.workspace().addProcess("OtherUsersDriver", "/opt/OtherUsersDriver", "", getuid() + 1);

    auto app = runningNamed("WacomTabletDriver");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->processIdentifier(), driver);
    EXPECT_EQ(app->bundleIdentifier(), "com.example.tablet");
    ASSERT_TRUE(app->executableURL());
    EXPECT_EQ(app->executableURL()->lastPathComponent(), "WacomTabletDriver");
    EXPECT_EQ(app->bundleURL()->path(), "/Library/Application Support/Tablet/WacomTabletDriver.app");
    EXPECT_FALSE(runningNamed("OtherUsersDriver"));  // another user's session

    EXPECT_TRUE(app->forceTerminate());
    EXPECT_FALSE(runningNamed("WacomTabletDriver"));
    EXPECT_FALSE(app->forceTerminate());  // already gone
    ASSERT_EQ(vm.workspace().forceQuits().size(), 1u);
    EXPECT_EQ(vm.workspace().forceQuits()[0].name, "WacomTabletDriver");
    EXPECT_EQ(vm.workspace().forceQuits()[0].pid, driver);
    auto event = vm.events().ofKind("forceQuit").back();
    EXPECT_EQ(event["name"], "WacomTabletDriver");
    EXPECT_EQ(event["pid"], driver);

    // Another user's process cannot be ended even when asked for by pid.
    for (const auto& p : vm.workspace().processes()) {
        if (p.name != "OtherUsersDriver") continue;
        EXPECT_FALSE(NSRunningApplication(ProcessDescription{p.pid, p.name, p.path, "", p.uid}).forceTerminate());
    }
    EXPECT_EQ(vm.workspace().forceQuits().size(), 1u);
}

TEST(Workspace, LaunchesRecordThePathAskedForBeforeTheSystemRoot) {
    VirtualMachine& vm = VirtualMachine::shared();
    TempDir root;
    ScopedEnv systemRoot("QUORVA_SYSTEM_ROOT", root.path());
    const std::string pen = "/Library/Application Support/Tablet/PenTabletDriver.app";
    makeBundle(root.path(), pen, "PenTabletDriver");

    auto launched = NSWorkspace::sharedWorkspace()->launchApplicationAtURL(NSURL::fileURLWithPath(pen), 0,
                                                                          std::nullopt, nullptr);
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->localizedName(), "PenTabletDriver");
    EXPECT_EQ(launched->bundleIdentifier(), "com.example.PenTabletDriver");
    EXPECT_EQ(launched->executableURL()->path(), pen + "/Contents/MacOS/PenTabletDriver");
    EXPECT_TRUE(runningNamed("PenTabletDriver"));

    std::string error;
    const std::string missing = "/Library/Application Support/Tablet/WacomTabletDriver.app";
    EXPECT_FALSE(NSWorkspace::sharedWorkspace()->launchApplicationAtURL(NSURL::fileURLWithPath(missing), 0,
                                                                       std::nullopt, &error));
    EXPECT_FALSE(error.empty());

    auto launches = vm.workspace().launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].path, pen);
    EXPECT_EQ(launches[0].status, 0);
    EXPECT_EQ(launches[1].path, missing);
    EXPECT_NE(launches[1].status, 0);
    auto events = vm.events().ofKind("launch");
    EXPECT_EQ(events.back()["path"], missing);
    EXPECT_EQ(events.back()["status"], launches[1].status);
}

TEST(Workspace, URLsAndFilesOpenedAreRecorded) {
    VirtualMachine& vm = VirtualMachine::shared();
    TempDir dir;
    writeFile(dir.file("TrimEnabler.pkg"), "placeholder");
    auto* workspace = NSWorkspace::sharedWorkspace();

    EXPECT_TRUE(workspace->openURL(*NSURL::URLWithString("https://www.example.com/support/downloads")));
    EXPECT_TRUE(workspace->openFile(dir.file("TrimEnabler.pkg")));
    EXPECT_TRUE(workspace->openFile(dir.file("TrimEnabler.pkg"), "Archive Utility"));
    EXPECT_FALSE(workspace->openFile(std::nullopt));  // no file: nothing opens
    EXPECT_FALSE(workspace->openFile(dir.file("missing.pkg")));

    EXPECT_EQ(vm.workspace().urlsOpened(), std::vector<std::string>{"https://www.example.com/support/downloads"});
    auto files = vm.workspace().filesOpened();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, dir.file("TrimEnabler.pkg"));
    EXPECT_EQ(files[0].application, "Installer");
    EXPECT_EQ(files[1].application, "Archive Utility");
    EXPECT_EQ(vm.events().ofKind("openFile").size(), 2u);
    EXPECT_EQ(vm.events().ofKind("openURL").back()["url"], "https://www.example.com/support/downloads");
}

TEST(AppleScript, ThePaneOpeningScriptAsksForThePaneAndOthersFail) {
    VirtualMachine& vm = VirtualMachine::shared();
    const std::string paneScript =
        "tell application \"System Preferences\"\n activate\n set current pane to pane \"com.quorva.Quorva-System\"\n"
        " end tell\n";
    NSAppleScript script(paneScript);
    EXPECT_TRUE(script.executeAndReturnError(nullptr));
    EXPECT_EQ(vm.workspace().paneRequests(), std::vector<std::string>{"com.quorva.Quorva-System"});

    const std::string others[] = {
        "tell application \"System Preferences\"\nactivate\n set current pane to pane \"com.quorva.Quorva-System\"\n"
        " end tell\n",                         // line 2 without its space
        "tell application \"System Preferences\"\n activate\n set current pane to pane \"com.quorva.Quorva-System\"\n"
        "end tell\n",  // line 4 without its space
        paneScript.substr(0, paneScript.size() - 1),  // no final line feed
        "display dialog \"hello\"",
    };
    for (const auto& source : others) {
        Value::Dictionary error;
        EXPECT_FALSE(NSAppleScript(source).executeAndReturnError(&error)) << source;
        ASSERT_TRUE(error.count(NSAppleScriptErrorNumber));
        EXPECT_EQ(error[NSAppleScriptErrorNumber], Value(-1708));
    }
    EXPECT_EQ(vm.workspace().paneRequests().size(), 1u);
    Value::Dictionary error;
    EXPECT_FALSE(NSAppleScript("  \n").executeAndReturnError(&error));
    EXPECT_EQ(error[NSAppleScriptErrorNumber], Value(NSAppleScript::kSyntaxError));

    auto scripts = vm.workspace().scriptsRun();
    ASSERT_EQ(scripts.size(), 5u);  // the one that did not compile never ran
    EXPECT_EQ(scripts[0].source, paneScript);
    EXPECT_EQ(scripts[0].status, 0);
    EXPECT_EQ(scripts[3].status, -1708);
    EXPECT_EQ(vm.events().ofKind("script")[0]["source"], paneScript);
}
