// The built agent on a shared virtual machine and a private bus, driven and read only from outside
// with quorva-vm: the hot key, taps of the keyboard (what they type in a text application in front),
// the machine's keyboard layouts and a long press's alternate, the status menu (opened and shown on
// the desktop), the rotation items, the brightness keys and their floor, the screen saver, and the
// text focus; and the status item images in the bundle.
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MachineEventLines.h"
#include "tests/support/PNGPixels.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <tuple>

namespace {

using nlohmann::json;

const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";

class RunningAgent : public testing::Test {
protected:
    void SetUp() override {
        // The agent reads its folders and its machine from the environment set by the members
        // below, which are complete before SetUp runs.
        agent = std::make_unique<ChildProcess>(std::vector<std::string>{kAgent},
                                               ChildProcess::Options{.stdoutFile = dir.file("out")});
        // A failure here skips the test's body, so each test may rely on a panel that is showing.
        ASSERT_TRUE(eventually([&] { return panel().value("visible", false); })) << "the panel did not show";
    }

    ProgramResult vm(std::vector<std::string> arguments) {
        // The tool finds the same machine as the agent through the inherited QUORVA_VM_DIR.
        arguments.insert(arguments.begin(), programPath("quorva-vm"));
        return runProgram(arguments);
    }
    json status() {
        // Output that does not parse becomes an empty object, so value() falls back to its default
        // and a polling test simply asks again.
        json parsed = json::parse(vm({"status"}).out, nullptr, false);
        return parsed.is_object() ? parsed : json::object();
    }
    // The agent's one window, the keyboard panel.
    json panel() {
        for (const auto& window : status().value("windows", json::array()))
            if (window.value("process", "") == "Clavora") return window;
        // With no window each field takes the caller's default. Tests therefore ask for "visible"
        // with the default that fails them: false when they wait for the panel to show, true when
        // they wait for it to hide.
        return json::object();
    }
    json mainDisplay() {
        for (const auto& display : status().value("displays", json::array()))
            if (display.value("main", false)) return display;
        return json::object();
    }
    // -1 is no rotation a test waits for, so a missing display cannot pass for one that stands at
    // 0.
    double mainRotation() { return mainDisplay().value("rotation", -1.0); }
    // The agent's status item as the desktop lists it.
    json statusItem() {
        for (const auto& item : status().value("statusItems", json::array()))
            if (item.value("process", "") == "Clavora") return item;
        return json::object();
    }
    // (type, keyCode, flags) of the agent's HID posts.
    std::vector<std::tuple<int, int, int>> posts() {
        // Returns the agent's posts since the machine began, oldest first; tests look at the last
        // ones or at the number.
        std::vector<std::tuple<int, int, int>> out;
        for (const auto& e : machineEventLines(machine, "hid"))
            if (e.value("process", "") == "Clavora") out.emplace_back(e.value("type", 0), e.value("keyCode", 0), e.value("flags", 0));
        return out;
    }
    void run(const std::vector<std::string>& arguments) {
        ProgramResult result = vm(arguments);
        // ASSERT needs a function that returns nothing, so callers that want the output or expect
        // a failure use vm instead.
        ASSERT_EQ(result.status, 0) << arguments[0] << ": " << result.err;
    }
    // Keeps this process's run loop going while it asks again, for at most 20 s.
    bool eventually(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, 20); }

    // The order matters: the later members take their paths from dir and machine, and agent,
    // declared last, is destroyed before the bus, the variables and the folder it uses.
    TempDir dir;
    std::string machine = dir.file("vm");
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};  // no marker: shown
    ScopedEnv display{"DISPLAY", ""};
    PrivateBus bus;
    std::unique_ptr<ChildProcess> agent;
};

// The event types as Core Graphics numbers them.
constexpr int kFlagsChanged = 12, kKeyDown = 10, kKeyUp = 11;

}  // namespace

TEST_F(RunningAgent, TheHotKeyTogglesThePanelReleasingTheLatchesAndNeverTakesTheFocus) {
    // The panel shows from the start, yet another application, or none, is in front.
    EXPECT_NE(status().value("front", ""), "Clavora");
    run({"tap", "70"});  // command latched
    run({"hotkey", "cmd+shift+m"});
    ASSERT_TRUE(eventually([&] { return !panel().value("visible", true); }));
    // Hiding the panel lets go of the latched command key: key code 55 with no flags left.
    EXPECT_EQ(posts().back(), std::make_tuple(kFlagsChanged, 55, 0));

    run({"hotkey", "cmd+shift+m"});
    // The panel takes the keyboard as the key window without its application coming to the front;
    // the two are separate, and both are checked.
    ASSERT_TRUE(eventually([&] { return panel().value("visible", false) && panel().value("key", false); }));
    EXPECT_NE(status().value("front", ""), "Clavora");
}

TEST_F(RunningAgent, ShiftThenATypesACapitalA) {
    // The tap command takes button tags, not key codes: tag 55 is shift, which posts key code 56,
    // and tag 43 is A, which posts key code 0.
    run({"tap", "55"});
    run({"tap", "43"});
    ASSERT_TRUE(eventually([&] { return posts().size() >= 4; }));
    auto all = posts();
    // Shift goes down and the A is pressed and released with the shift flag 0x20000. Then shift is
    // released without a second tap, as a latch lasts for one key.
    EXPECT_EQ(std::vector(all.end() - 4, all.end()),
              (std::vector<std::tuple<int, int, int>>{{kFlagsChanged, 56, 0x20000},
                                                      {kKeyDown, 0, 0x20000},
                                                      {kKeyUp, 0, 0x20000},
                                                      {kFlagsChanged, 56, 0}}));
}

TEST_F(RunningAgent, ATapPostsWhereItLandedOnTheKey) {
    run({"tap", "43"});
    ASSERT_TRUE(eventually([&] { return posts().size() >= 2; }));
    // The key's frame is relative to the panel and the panel's frame is in screen coordinates, so
    // the two origins are added below.
    json key = json::parse(vm({"read", "--tag", "43"}).out, nullptr, false);
    json frame = panel().value("frame", json::array());
    ASSERT_EQ(frame.size(), 4u);
    ASSERT_TRUE(key.contains("frame"));
    // The key's middle on the screen, each coordinate truncated as the HID post carries it.
    int x = int(frame[0].get<double>() + key["frame"][0].get<double>() + key["frame"][2].get<double>() / 2);
    // The cut comes after the sum: with a panel at 100 and a key at 10 that is 41 wide, 100 + 10 +
    // 20.5 = 130.5 gives 130. Cutting each part first could come out one lower.
    int y = int(frame[1].get<double>() + key["frame"][1].get<double>() + key["frame"][3].get<double>() / 2);
    for (const auto& e : machineEventLines(machine, "hid")) {
        if (e.value("process", "") != "Clavora") continue;
        EXPECT_EQ(e.value("x", 0), x);
        EXPECT_EQ(e.value("y", 0), y);
    }
}

TEST_F(RunningAgent, TheStatusMenuShowsFromOutsideWithItsChecksAndFollowsTheLayout) {
    // Asks the machine again on each call, whereas shown below is one snapshot, so its checks all
    // describe the same moment.
    auto menu = [&] { return statusItem().value("menu", json::array()); };
    auto entry = [](const json& entries, const std::string& title) {
        for (const auto& e : entries)
            if (e.value("title", "") == title) return e;
        return json::object();
    };
    ASSERT_TRUE(eventually([&] { return !menu().empty(); }));
    json shown = menu();
    EXPECT_EQ(entry(shown, "Show/hide keyboard").value("enabled", false), true);
    EXPECT_EQ(entry(shown, "Standard keyboard").value("state", -1), 1);
    EXPECT_EQ(entry(shown, "Function keys").value("state", -1), 0);
    json rotations = entry(shown, "Rotate screen").value("submenu", json::array());
    // A missing entry comes back as an empty object with an empty title, so comparing the title
    // tests that the entry is there.
    EXPECT_EQ(entry(rotations, "90°").value("title", ""), "90°");
    EXPECT_EQ(shown.back().value("title", ""), "Quit");

    run({"click", "--title", "Function keys"});
    EXPECT_TRUE(eventually([&] { return entry(menu(), "Function keys").value("state", -1) == 1; }));
    // The two layout entries exclude each other: checking one clears the other.
    EXPECT_EQ(entry(menu(), "Standard keyboard").value("state", -1), 0);
}

TEST_F(RunningAgent, TheStatusMenuOpensFromOutsideAndTheDesktopShowsItBelowItsItem) {
    auto rotationsOpen = [&] {
        // The submenu's state is kept on its entry, apart from the menu's own menuOpen, so both
        // are polled.
        for (const auto& entry : statusItem().value("menu", json::array()))
            if (entry.value("title", "") == "Rotate screen") return entry.value("submenuOpen", false);
        return false;
    };
    ASSERT_TRUE(eventually([&] { return statusItem().contains("menu"); }));
    const std::string closed = dir.file("closed.png"), open = dir.file("open.png");
    // Taken before the menu opens, as the picture to compare with.
    run({"screenshot", closed});
    run({"menu", "open", "--submenu", "Rotate screen"});
    ASSERT_TRUE(eventually([&] { return statusItem().value("menuOpen", false) && rotationsOpen(); }));
    run({"screenshot", open});
    auto before = pixelsOfPNG(closed), after = pixelsOfPNG(open);
    ASSERT_TRUE(before && after);
    // Below the item at the top right the dark desk gave way to the light menu, and to the left of
    // the menu (the screen ends on its right) to the rotation submenu.
    for (NSPoint p : {NSPoint{1240, 700}, NSPoint{980, 640}}) {
        // The same points are read in both pictures. The gap between 150 and 200 allows for shades
        // while still telling the dark desk from the light menu.
        EXPECT_LT(before->pixelAtPoint(p).red, 150) << p.x << ", " << p.y;
        EXPECT_GT(after->pixelAtPoint(p).red, 200) << p.x << ", " << p.y;
    }
    run({"menu", "close"});
    EXPECT_TRUE(eventually([&] { return !statusItem().value("menuOpen", true) && !rotationsOpen(); }));

    ProgramResult wrong = vm({"menu", "open", "--submenu", "Nowhere"});
    // An unknown submenu is refused as a whole: the tool exits with 1 and the menu stays closed.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("no entry of the menu is titled \"Nowhere\""), std::string::npos) << wrong.err;
    EXPECT_FALSE(statusItem().value("menuOpen", true));
}

// The machine's display follows the brightness keys, so the floor shows from outside.
TEST_F(RunningAgent, BrightnessDownTapsDimTheDisplayUntilTheFloorStopsThem) {
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "MinBrightnessOverride",
                          "-int", "1"}).status, 0);
    run({"brightness", "0.25"});
    // Each tap takes off 1/16: 0.25, 0.1875, 0.125, 0.0625. The fourth tap would reach 0 and is
    // stopped by the floor, so the value repeats. Sixteenths are exact in binary, which allows the
    // plain comparison.
    for (double after : {0.1875, 0.125, 0.0625, 0.0625}) {
        run({"tap", "1"});  // answered once the agent has posted
        EXPECT_EQ(mainDisplay().value("brightness", -1.0), after);
    }
    run({"tap", "2"});
    // The floor holds back only the way down; one tap up adds 1/16 again.
    EXPECT_EQ(mainDisplay().value("brightness", -1.0), 0.125);
}

TEST_F(RunningAgent, TheFrontApplicationShowsWhatTheKeysTyped) {
    ChildProcess text({programPath("quorva-vm-text")});
    // The first line of output says that the text application is up; taps sent earlier could miss
    // it.
    ASSERT_TRUE(text.readLine()) << "quorva-vm-text did not come up";
    auto shown = [&] {
        json reading = json::parse(vm({"read", "--outlet", "typedText", "--process", "quorva-vm-text"}).out, nullptr, false);
        return reading.is_object() ? reading.value("stringValue", "") : "";
    };
    // "Hello, World!" with shift latched before the capitals and the '!', then delete.
    for (int tag : {55, 48, 31, 51, 51, 37, 63, 71, 55, 30, 37, 32, 51, 45, 55, 15, 27}) run({"tap", std::to_string(tag)});
    // Tag 55 is tapped before H, W and the 1 that gives '!', once each because the latch ends with
    // the next key. Tag 27 then deletes the '!'.
    EXPECT_TRUE(eventually([&] { return shown() == "Hello, World"; })) << shown();
    // Tapping the keyboard left the text application in front, which is why the text arrived
    // there.
    EXPECT_EQ(status().value("front", ""), "quorva-vm-text");
}

TEST_F(RunningAgent, TheMachinesLayoutSwitchRetitlesTheKeysAndSwitchingBackRestoresThem) {
    auto title = [&](int tag) {
        json reading = json::parse(vm({"read", "--tag", std::to_string(tag)}).out, nullptr, false);
        return reading.is_object() ? reading.value("title", "") : "";
    };
    // On the US layout these tags are y, z, semicolon and 1. Every switch below changes at least
    // three of them, so titles left over from the previous layout cannot satisfy the next wait.
    auto titles = [&] { return std::vector<std::string>{title(34), title(56), title(52), title(15)}; };
    run({"keyboard-layout", "de"});
    EXPECT_TRUE(eventually([&] { return titles() == std::vector<std::string>{"z", "y", "ö", "1"}; }));
    run({"keyboard-layout", "fr"});
    // On the French layout the digit row gives its digits only with shift, so the key titled 1
    // becomes &.
    EXPECT_TRUE(eventually([&] { return titles() == std::vector<std::string>{"y", "w", "m", "&"}; }));
    run({"keyboard-layout", "us"});
    EXPECT_TRUE(eventually([&] { return titles() == std::vector<std::string>{"y", "z", ";", "1"}; }));
}

TEST_F(RunningAgent, ALongPressOnEAndASlideOntoEAcuteTypesItIntoTheTextApplication) {
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "LongPressAlternates", "-int", "1"})
                  .status,
              0);
    ChildProcess text({programPath("quorva-vm-text")});
    ASSERT_TRUE(text.readLine()) << "quorva-vm-text did not come up";
    // Presses the e and holds it; the release below is a separate command, so the alternates have
    // time to appear.
    run({"press", "31"});
    // Reading a button by its title succeeds only once it exists, so the exit status tells when
    // the alternate shows.
    ASSERT_TRUE(eventually([&] { return vm({"read", "--title", "é"}).status == 0; })) << "no alternate é showed";
    run({"release", "--title", "é"});
    auto shown = [&] {
        json reading = json::parse(vm({"read", "--outlet", "typedText", "--process", "quorva-vm-text"}).out, nullptr, false);
        return reading.is_object() ? reading.value("stringValue", "") : "";
    };
    EXPECT_TRUE(eventually([&] { return shown() == "é"; })) << shown();
    // The é arrives as a text event rather than as a pair of key events, so it is looked for in
    // the text lines and the HID posts stay empty.
    auto texts = machineEventLines(machine, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]["text"], "é");
    EXPECT_EQ(texts[0]["process"], "Clavora");
    EXPECT_TRUE(posts().empty()) << "the e itself was not typed";
}

TEST_F(RunningAgent, TheRotationItemsTurnTheDisplay) {
    // Clockwise takes 90 off and counter-clockwise adds it: 180 becomes 90, then 180 again.
    // Consecutive steps differ in their result, so a wait cannot be met by the rotation of the
    // step before.
    const std::pair<std::string, double> steps[] = {
        {"90°", 90}, {"180°", 180}, {"Rotate clockwise", 90}, {"Rotate counter-clockwise", 180},
        {"270°", 270}, {"0°", 0}};
    for (const auto& [title, rotation] : steps) {
        SCOPED_TRACE(title);
        run({"click", "--title", title});
        EXPECT_TRUE(eventually([&] { return mainRotation() == rotation; })) << mainRotation();
    }
}

TEST_F(RunningAgent, TheScreenSaverHidesThePanelAndItsEndShowsItAgain) {
    run({"screensaver", "start"});
    ASSERT_TRUE(eventually([&] { return !panel().value("visible", true); }));
    run({"screensaver", "stop"});
    // The panel comes back as the key window, not just visible.
    EXPECT_TRUE(eventually([&] { return panel().value("visible", false) && panel().value("key", false); }));
}

TEST_F(RunningAgent, TurnedOnFromOutsideTheTextFocusShowsThePanelOffTheFieldAndItsLeavingHidesIt) {
    json frame = panel().value("frame", json::array());
    ASSERT_EQ(frame.size(), 4u);
    // A field in the middle of where the panel is.
    const double fieldY = frame[1].get<double>() + frame[3].get<double>() / 2;
    // 20 to the right of the panel's left edge, at half its height, 200 wide and 24 high: a panel
    // that came back to its old place would cover the field.
    const std::string field = std::to_string(frame[0].get<double>() + 20) + "," + std::to_string(fieldY) + ",200,24";
    // Hidden first, so that a panel seen later was shown by the text focus.
    run({"hotkey", "cmd+shift+m"});
    ASSERT_TRUE(eventually([&] { return !panel().value("visible", true); }));
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "AutoShowOnTextFocus", "-int", "1"})
                  .status,
              0);
    // Writing the setting does not tell the running agent; the notification makes it take the new
    // value.
    ASSERT_EQ(runProgram({programPath("quorva-notify"), "post", "com.quorva.quorprefs.keyboard.window.autoshow"}).status, 0);
    // Said again until the agent, which takes the setting when the notification reaches it, shows.
    ASSERT_TRUE(eventually([&] {
        // Leaves the field before entering it again, so that each round is a fresh arrival of the
        // focus.
        run({"focus-text", "off"});
        run({"focus-text", "on", "--frame", field});
        return panel().value("visible", false);
    }));
    // Unlike the hot key, the text focus shows the panel without making it key, so typing stays
    // with the field.
    EXPECT_FALSE(panel().value("key", true));
    EXPECT_NE(status().value("front", ""), "Clavora");
    json moved = panel()["frame"];
    // The panel must lie wholly beyond the field's far edge or wholly before its near one. With a
    // panel 390 high at y 100, fieldY is 295, so the new y must be at least 319, or y + 390 at
    // most 295.
    EXPECT_TRUE(moved[1].get<double>() >= fieldY + 24 || moved[1].get<double>() + moved[3].get<double>() <= fieldY)
        << moved.dump();

    run({"focus-text", "off"});
    EXPECT_TRUE(eventually([&] { return !panel().value("visible", true); }));
}

// On the virtual machine the agent maps neither the live backend's module nor, until something asks
// for its pixels, the drawing library and the X libraries that come with it.
TEST_F(RunningAgent, LoadsTheDrawingLibraryWhenItsPixelsAreAskedForAndTheLiveBackendNever) {
    auto maps = [&](const char* library) {
        // The kernel lists every file mapped into the process here. Part of the name is enough, so
        // a version number after ".so" does no harm.
        return readFile("/proc/" + std::to_string(agent->pid()) + "/maps").find(library) != std::string::npos;
    };
    EXPECT_FALSE(maps("libquorva-x11.so"));
    EXPECT_FALSE(maps("libcairo.so"));
    EXPECT_FALSE(maps("libxcb.so"));
    // Asking for the agent's own pixels makes it draw, so the checks for an unloaded library have
    // to come before this line.
    run({"screenshot", dir.file("panel.png"), "--process", "Clavora"});
    EXPECT_TRUE(maps("libcairo.so"));
    EXPECT_FALSE(maps("libquorva-x11.so"));
}

TEST(AgentBundle, CarriesTheStatusItemImagesAtBothScales) {
    auto bundle = NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Clavora.app");
    ASSERT_TRUE(bundle);
    for (const char* name : {"status_item_icon", "status_item_icon_highlighted"}) {
        SCOPED_TRACE(name);
        auto image = NSImage::imageForResource(name, *bundle);
        ASSERT_TRUE(image);
        // The size is in points and the same for both scales; the picture for scale 2 has 18 × 2 =
        // 36 pixels across.
        EXPECT_EQ(image->size(), (NSSize{18, 18}));
        ASSERT_EQ(image->representations().size(), 2u);
        EXPECT_EQ(image->bestRepresentationForScale(2)->pixelWidth(), 36);
    }
}
