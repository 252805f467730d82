// The System tab in the settings host: the SSD, operating-system and TRIM lines as the report tool
// (a real process fed a fixture) and the virtual machine's "disk0" make them, the installer package
// each button state opens, the bound on probes that never answer, the brightness-floor box and the
// delayed step of a cancelled install.
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSProgressIndicator.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/hosts/settings/PaneHostFixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Builds the nesting of the report from the inside out: a disk in a controller's "_items", the
// controller in the outer "_items", all in a top-level array. A null argument leaves the TRIM key
// out, so the disk is listed but the report gives no answer about TRIM.
std::string reportSaying(const char* trim) {
    Value::Dictionary disk{{"_name", Value("QUORVA SSD")}};
    if (trim) disk["spsata_trim_support"] = Value(trim);
    Value::Dictionary controller{{"_items", Value(Value::Array{disk})}};
    return PropertyList::serialize(Value::Array{Value::Dictionary{{"_items", Value(Value::Array{controller})}}}).value();
}

class SystemTab : public PaneHost {
protected:
    // The script written by the constructor appends one line here per start; probesStarted counts
    // them.
    std::string calls = dir.file("probes");
    ScopedEnv fixtureEnv{"QUORVA_SYSTEM_PROFILER_FIXTURE", dir.file("report")};
    int completions = 0;
    // Declared after completions, so the counter is ready before a notification can arrive. The
    // block holds this, which is why the destructor must remove the observer before the fixture
    // goes.
    std::shared_ptr<NSObject> observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        "SystemProfileCompleted", nullptr, [this](NSNotification*) { ++completions; });

    SystemTab() {
        // The report tool behind a script that counts its starts.
        fs::create_directories(root + "/usr/sbin");
        std::string tool = root + "/usr/sbin/system_profiler";
        // The start is noted first, since exec replaces the shell with the real tool and nothing
        // after it would run. "$@" passes the arguments on unchanged, and the quotes keep paths
        // with spaces whole.
        writeFile(tool, "#!/bin/sh\necho started >> '" + calls + "'\nexec '" QUORVA_BUILD_DIR
                        "/system-root/usr/sbin/system_profiler' \"$@\"\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(tool, fs::perms::owner_all);
        // The starting point is a compatible system whose TRIM is on; tests that need another
        // state overwrite these files, mostly before they show the tab.
        setVersion("10.9.5");
        writeFile(dir.file("report"), reportSaying("Yes"));
    }
    ~SystemTab() override { NSNotificationCenter::defaultCenter()->removeObserver(observer.get()); }

    // Null leaves ProductVersion out of the file, while "" writes an empty one, so the two cases
    // can be tested apart.
    void setVersion(const char* version) {
        fs::create_directories(root + "/System/Library/CoreServices");
        Value::Dictionary info{{"ProductName", Value("Quorva")}};
        if (version) info["ProductVersion"] = Value(version);
        writeFile(root + "/System/Library/CoreServices/SystemVersion.plist", PropertyList::serialize(info).value());
    }
    int probesStarted() const {
        // The file appears with the first start, so its absence means zero and not an error.
        if (!fs::exists(calls)) return 0;
        std::string text = readFile(calls);
        return int(std::count(text.begin(), text.end(), '\n'));
    }
    void showSystemTab() {
        ASSERT_NE(showQuorvaPane(), nullptr);
        clickTab(kSystemTab);
    }
    // Counts from the creation of the fixture, not from this call. It accepts more completions
    // than asked for, so a test that needs an exact number checks it afterwards.
    void waitForCompletions(int count) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions >= count; }, 60)) << completions;
    }
    std::string text(const char* outletName) { return outlet<NSTextField>(outletName)->stringValue(); }
    NSButton* trimButton() { return outlet<NSButton>("trimEnabledButton"); }
};

// The table pins the rule to major 10 and minor 9, compared as numbers: "10.09" passes because 09
// is 9, and "10.10" fails because its minor is ten. Missing, non-numeric and overflowing parts all
// count as not compatible.
TEST_F(SystemTab, TheOperatingSystemRuleReadsTheVersionFile) {
    struct Case {
        const char* version;
        const char* shown;
    } cases[] = {
        {"10.9", "Compatible"},       {"10.9.5", "Compatible"},      {"10.09", "Compatible"},
        {"10.8.5", "Not Compatible"}, {"10.10", "Not Compatible"},   {"11.0", "Not Compatible"},
        {"10", "Not Compatible"},     {"", "Not Compatible"},        {"x.9", "Not Compatible"},
        {"10.99999999999999999999", "Not Compatible"}, {nullptr, "Not Compatible"},
    };
    showSystemTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(no ProductVersion)");
        setVersion(c.version);
        // Leaving the tab and coming back makes the pane read the file again; a change on disk
        // alone does not update the line.
        clickTab(kAboutTab);
        clickTab(kSystemTab);
        EXPECT_EQ(text("trimSystemStatus"), c.shown);
    }
    fs::remove(root + "/System/Library/CoreServices/SystemVersion.plist");
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    EXPECT_EQ(text("trimSystemStatus"), "Not Compatible");
}

TEST_F(SystemTab, AnIncompatibleSystemHidesTheTrimPartAndCentresTheBrightnessPart) {
    setVersion("10.8.5");
    showSystemTab();
    NSView* tab = outlet<NSView>("trimContrinerView")->superview();
    NSView* brightness = outlet<NSView>("brightnessContainerView");
    // This frame is taken after the first refresh, so it is already centred. With the numbers of
    // the last test, a height of 101 in 300 gives y 99 and height 102; centring again gives 150 -
    // 51 = 99, the same place.
    NSRect before = brightness->frame();
    clickTab(kAboutTab);
    clickTab(kSystemTab);  // a second refresh lands on the same place

    EXPECT_EQ(text("trimSSDStatus"), "Detected");
    EXPECT_EQ(text("trimSystemStatus"), "Not Compatible");
    EXPECT_TRUE(outlet<NSView>("trimContrinerView")->isHidden());
    EXPECT_TRUE(outlet<NSBox>("hr")->isHidden());
    NSRect after = brightness->frame();
    double middle = NSHeight(tab->frame()) / 2 - NSHeight(before) / 2;
    EXPECT_EQ(after, NSIntegralRect(NSMakeRect(NSMinX(before), middle, NSWidth(before), NSHeight(before))));
    // On an incompatible system the TRIM state is not asked for at all, so its line stays empty.
    EXPECT_EQ(probesStarted(), 0);
    EXPECT_EQ(text("trimHardwareStatus"), "");
}

TEST_F(SystemTab, AnUnknownStateStartsOneProbeWhoseAnswerRefreshesTheTab) {
    // Without the disk the SSD line changes, but the probe still runs: the two answers are
    // independent.
    VirtualMachine::shared().disks().removeDisk("disk0");
    std::string gate = dir.file("gate");
    // The gate holds the report tool: it creates gate.reached once it is running and answers after
    // the gate file exists. That gives the test a fixed moment at which the probe is surely in
    // progress.
    ScopedEnv held("QUORVA_SYSTEM_PROFILER_GATE", gate);
    showSystemTab();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return fs::exists(gate + ".reached"); }, 60));
    // Showing the pane again and coming back to the tab refresh it while the probe runs.
    showQuorvaPane();
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    EXPECT_EQ(probesStarted(), 1);
    EXPECT_EQ(text("trimSSDStatus"), "Not Detected");
    EXPECT_EQ(text("trimSystemStatus"), "Compatible");
    EXPECT_EQ(text("trimHardwareStatus"), "");
    EXPECT_EQ(trimButton()->title(), "Install TRIM Support");
    EXPECT_FALSE(trimButton()->isEnabled());

    writeFile(gate, "");
    waitForCompletions(1);
    // The answer fills the line, but with no SSD detected the button keeps its install title and
    // stays disabled. The refresh after the answer must not start another probe either.
    EXPECT_EQ(text("trimHardwareStatus"), "TRIM Enabled");
    EXPECT_EQ(trimButton()->title(), "Install TRIM Support");
    EXPECT_FALSE(trimButton()->isEnabled());
    EXPECT_EQ(probesStarted(), 1);
}

TEST_F(SystemTab, ProbesThatNeverAnswerStopAfterTheBound) {
    // The probes do finish, but without the TRIM key the state stays unknown, so each one leads to
    // another until three have run.
    writeFile(dir.file("report"), reportSaying(nullptr));
    showSystemTab();
    waitForCompletions(3);
    RunLoop::main().runUntil([] { return false; }, 0.5);  // room for a fourth, if one were started
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    // Neither returning to the tab nor showing the pane again may reset the count of three.
    showQuorvaPane();
    RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_EQ(probesStarted(), 3);
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(text("trimHardwareStatus"), "TRIM Status Unavailable");
    EXPECT_FALSE(trimButton()->isEnabled());
}

// A state known from the first probe: the button's state, title and package, clicked once.
struct ButtonCase {
    // Both the value placed in the report and the suffix of the test's name.
    const char* trim;
    const char* line;
    // The click is expected to flip this to 1 - stateBefore: on (1) becomes 0, off (0) becomes 1.
    long stateBefore;
    const char* title;
    // Just the end of the path, since the folder before it depends on where the pane was built.
    const char* package;
};

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << "TRIM " << c.trim; }

class SystemTabButton : public SystemTab, public testing::WithParamInterface<ButtonCase> {};

TEST_P(SystemTabButton, OffersTheOtherStateAndOpensItsPackage) {
    const ButtonCase& c = GetParam();
    // Must be written before the tab is shown, because the first probe's answer is kept and no
    // second one follows.
    writeFile(dir.file("report"), reportSaying(c.trim));
    showSystemTab();
    waitForCompletions(1);
    EXPECT_EQ(text("trimSSDStatus"), "Detected");
    EXPECT_EQ(text("trimHardwareStatus"), c.line);
    EXPECT_EQ(trimButton()->state(), c.stateBefore);
    EXPECT_EQ(trimButton()->title(), c.title);
    ASSERT_TRUE(trimButton()->isEnabled());

    ASSERT_EQ(UIAutomation::click(element("trimEnabledButton")), "");
    EXPECT_EQ(trimButton()->state(), 1 - c.stateBefore);
    EXPECT_FALSE(trimButton()->isEnabled());
    // The virtual machine's workspace records what was opened, so the package and the application
    // can be checked without an installer run.
    auto files = VirtualMachine::shared().workspace().filesOpened();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.back().path.ends_with(c.package)) << files.back().path;
    EXPECT_TRUE(fs::exists(files.back().path));
    EXPECT_EQ(files.back().application, "Installer");

    // Only a refresh enables it again, with the state the first probe found.
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    EXPECT_TRUE(trimButton()->isEnabled());
    EXPECT_EQ(trimButton()->state(), c.stateBefore);
    // Enabling the button again relies on the state already known, not on another probe.
    EXPECT_EQ(probesStarted(), 1);
}

// The button offers the opposite of the present state: TRIM on leads to the remover, TRIM off to
// the enabler. GoogleTest needs unique names of letters, digits and underscores, which "Yes" and
// "No" are.
INSTANTIATE_TEST_SUITE_P(
    States, SystemTabButton,
    testing::Values(ButtonCase{"Yes", "TRIM Enabled", NSOnState, "Un-install TRIM Support", "/Contents/Resources/TrimRemover.pkg"},
                    ButtonCase{"No", "TRIM Not Enabled", NSOffState, "Install TRIM Support", "/Contents/Resources/TrimEnabler.pkg"}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.trim); });

TEST_F(SystemTab, TheBrightnessBoxStoresTheSettingAndAnnouncesIt) {
    int heard = 0;
    // The token is kept for the removal at the end: the block refers to the local heard, which
    // does not outlive the test.
    auto token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        "com.quorva.quorprefs.keyboard.brightness-override", std::nullopt, [&](NSNotification* note) {
            EXPECT_FALSE(note->objectName());
            EXPECT_EQ(note->userInfo(), nullptr);
            ++heard;
        });
    showSystemTab();
    NSButton* box = outlet<NSButton>("brightnessOverrideButton");
    EXPECT_EQ(box->state(), NSOnState);  // the pane's default, written before any tab shows

    ASSERT_EQ(UIAutomation::click(element("brightnessOverrideButton")), "");
    // The loop must run for the notification to be delivered; it stops at the first one, or at the
    // limit if none comes.
    RunLoop::main().runUntil([&] { return heard > 0; }, 10);
    EXPECT_EQ(storedSetting("MinBrightnessOverride"), "0");
    EXPECT_EQ(heard, 1);

    // The click left the box off, so finding it on proves that the refresh read the value written
    // by the other process. It also sets up the next step, where off cannot be a leftover.
    storeSetting({"-int", "1"}, "MinBrightnessOverride");
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    EXPECT_EQ(box->state(), NSOnState);
    storeSetting({"-string", "on"}, "MinBrightnessOverride");  // no integer: the fallback 0
    clickTab(kAboutTab);
    clickTab(kSystemTab);
    EXPECT_EQ(box->state(), NSOffState);
    NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(SystemTab, CancelHidesTheButtonAtOnceAndStopsAndRefreshesTwoSecondsLater) {
    showSystemTab();
    NSButton* cancel = outlet<NSButton>("cancelButton");
    NSProgressIndicator* progress = outlet<NSProgressIndicator>("progress");
    NSButton* box = outlet<NSButton>("brightnessOverrideButton");
    cancel->setHidden(false);  // nothing in the tab shows it; an installer run would
    progress->startAnimation(nullptr);
    // The box still shows on while the store says 0, so the moment it turns off marks the refresh.
    storeSetting({"-int", "0"}, "MinBrightnessOverride");

    ASSERT_EQ(UIAutomation::click(element("cancelButton")), "");
    EXPECT_TRUE(cancel->isHidden());
    // The shared clock is moved by hand, so no real time passes. 1.99 falls just short of the
    // delay, and the 0.01 below completes the two seconds.
    Clock::shared().advance(1.99);
    EXPECT_TRUE(progress->isAnimating());
    EXPECT_EQ(box->state(), NSOnState);
    Clock::shared().advance(0.01);
    EXPECT_FALSE(progress->isAnimating());
    EXPECT_EQ(box->state(), NSOffState);  // the refresh read the setting again
}

TEST(IntegralRect, ContainsTheRectangleWithWholeEdges) {
    // A 300-point tab and a 101-point container: the middle is 99.5, made whole as 99 and 102 high.
    EXPECT_EQ(NSIntegralRect(NSMakeRect(20, 99.5, 628, 101)), NSMakeRect(20, 99, 628, 102));
    // Negative edges also round down: x from -0.5 to 1.5 becomes -1 to 2, and y from 1.25 to 3.25
    // becomes 1 to 4.
    EXPECT_EQ(NSIntegralRect(NSMakeRect(-0.5, 1.25, 2, 2)), NSMakeRect(-1, 1, 3, 3));
    // A rectangle without width gives the zero rectangle; it is not widened to a whole point.
    EXPECT_EQ(NSIntegralRect(NSMakeRect(0.5, 0, 0, 10)), NSRect());
}

}  // namespace
