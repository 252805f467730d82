// The brightness floor of the brightness-down key, with "MinBrightnessOverride" in a real settings
// domain and the brightness of the virtual machine's displays.
#include "tests/agent/keyboard/KeyboardFixture.h"

#include "agent/AppDelegate.h"
#include "platform/corefoundation/CFPreferences.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class BrightnessFloor : public KeyboardTest {
protected:
    BrightnessFloor() {
        display = vm.displays().mainDisplayID();
        vm.displays().setBrightnessStatus(display, 0);
        vm.displays().setDisplayListStatus(kCGErrorSuccess);
    }

    void storeOverride(std::optional<Value> value) {
        CFPreferencesSetAppValue("MinBrightnessOverride", std::move(value), "com.quorva.quorprefs");
        CFPreferencesAppSynchronize("com.quorva.quorprefs");
    }
    // The display that reports one, or a failing reading.
    void setBrightness(std::optional<float> brightness) {
        if (brightness)
            vm.displays().setBrightness(display, *brightness), vm.displays().setBrightnessStatus(display, 0);
        else
            vm.displays().setBrightnessStatus(display, kIOReturnNotReady);
    }
    std::string failedReading() const {
        return "failed to get brightness of display 0x" + hex(display) + " (error " +
               std::to_string(kIOReturnNotReady) + ")";
    }
    static std::string hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", value);
        return text;
    }

    CGDirectDisplayID display = 0;
};

TEST_F(BrightnessFloor, BrightnessDownIsRefusedBelowTheFloorWhileTheSettingIsOn) {
    struct Case {
        const char* name;
        std::optional<Value> setting;
        std::optional<float> brightness;  // nullopt: the reading fails
        bool posts;
        bool asked;
    };
    const Case cases[] = {
        {"floor on, dark", Value(1), 0.1f, false, true},
        {"floor on, exactly at the floor", Value(1), 0.125f, true, true},
        {"floor on, bright", Value(1), 0.9f, true, true},
        {"floor on, NaN", Value(1), kNaN, true, true},
        {"floor on, failed reading", Value(1), std::nullopt, false, true},
        {"any non-zero value is on", Value(7), 0.1f, false, true},
        {"a whole number in a string", Value("1"), 0.1f, false, true},
        {"floor off", Value(0), std::nullopt, true, false},
        {"missing", std::nullopt, std::nullopt, true, false},
        {"not a number", Value("on"), std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        for (bool fn : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (fn ? ", fn" : ""));
            storeOverride(c.setting);
            setBrightness(c.brightness);
            controller->unsetKeys();
            tap(68);  // control: released by a refused key too
            if (fn) tap(67);
            takePosts();
            takeNotifiedStates();

            CaptureStderr();
            tap(1);
            // The reading's line has no line end; the releases' lines follow it.
            EXPECT_EQ(GetCapturedStderr(), (c.asked && !c.brightness ? failedReading() : "") +
                                               (fn ? "shiftState and cmdState is 0x40000\n" : "") +
                                               "shiftState and cmdState is 0x0\n");

            uint32_t flags = kControl | (fn ? kFn : 0);
            std::vector<ExpectedPost> want;
            if (c.posts && fn) want = {keyDown(122, flags), keyUp(122, flags)};
            if (c.posts && !fn) want = {auxKey(NX_KEYTYPE_BRIGHTNESS_DOWN, true), auxKey(NX_KEYTYPE_BRIGHTNESS_DOWN, false)};
            if (fn) want.push_back(flagsChanged(kFnCode, kControl));
            want.push_back(flagsChanged(kControlCode, 0));
            EXPECT_EQ(takePosts(), expected(want));
            EXPECT_EQ(takeNotifiedStates(), std::vector<int64_t>{0});
            EXPECT_EQ(tagsOn(), std::vector<long>{});
            EXPECT_EQ(controller->canCompletelyDim(), !c.asked);
        }
    }
}

TEST_F(BrightnessFloor, BrightnessUpHasNoFloor) {
    storeOverride(Value(1));
    setBrightness(std::nullopt);
    tap(2);
    EXPECT_EQ(takePosts(), expected({auxKey(NX_KEYTYPE_BRIGHTNESS_UP, true), auxKey(NX_KEYTYPE_BRIGHTNESS_UP, false)}));
}

TEST_F(BrightnessFloor, TheSettingIsReadAfreshAtEveryPress) {
    storeOverride(Value(1));
    setBrightness(0.05f);
    tap(1);
    EXPECT_EQ(takePosts(), expected({}));
    // Another process (the pane) turns the floor off.
    const std::string file = home.path() + "/quorva/preferences/com.quorva.quorprefs.plist";
    writeFile(file + ".new",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>MinBrightnessOverride</key><integer>0</integer></dict></plist>\n");
    std::filesystem::rename(file + ".new", file);
    tap(1);
    EXPECT_EQ(takePosts(), expected({auxKey(NX_KEYTYPE_BRIGHTNESS_DOWN, true), auxKey(NX_KEYTYPE_BRIGHTNESS_DOWN, false)}));
}

// The machine's display follows the keys (a sixteenth per press), so the floor shows on the display:
// with it on, the last press allowed starts at or above 1/8 and the brightness stays above zero.
TEST_F(BrightnessFloor, PressesDarkenTheDisplayUntilTheFloorStopsThem) {
    struct Case {
        const char* name;
        int override;
        float from;
        std::vector<double> after;  // the display's brightness after each press
    };
    const Case cases[] = {
        {"floor on", 1, 0.25f, {0.1875, 0.125, 0.0625, 0.0625, 0.0625}},
        {"floor on, between steps", 1, 0.2f, {0.1375, 0.075, 0.075}},
        {"floor off", 0, 0.25f, {0.1875, 0.125, 0.0625, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeOverride(Value(c.override));
        setBrightness(c.from);
        for (size_t press = 0; press < c.after.size(); ++press) {
            tap(1);
            EXPECT_NEAR(vm.state().display(display)->brightness, c.after[press], 1e-6) << "press " << press + 1;
        }
    }
    // Brightness up has no floor and stops at full brightness.
    setBrightness(0.9f);
    for (double after : {0.9625, 1.0, 1.0}) {
        tap(2);
        EXPECT_NEAR(vm.state().display(display)->brightness, after, 1e-6);
    }
}

// The first active display that reports a brightness answers; the others' failures are reported.
TEST_F(BrightnessFloor, CurrentBrightnessAsksTheDisplaysInListOrder) {
    DisplayState second;
    second.width = 1920;
    second.height = 1080;
    second.brightness = 0.25;
    CGDirectDisplayID other = vm.displays().addDisplay(second);
    struct Case {
        const char* name;
        std::function<void()> machine;
        float brightness;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"the main display answers", [&] { vm.displays().setBrightness(display, 0.5f); }, 0.5f, "", ""},
        {"the main display fails, the next answers", [&] { setBrightness(std::nullopt); }, 0.25f, "", failedReading()},
        {"a display without a mode is skipped",
         [&] {
             vm.displays().setBrightnessStatus(display, 0);
             vm.displays().setHasMode(display, false);
         },
         0.25f, "", ""},
        {"no display answers",
         [&] {
             vm.displays().setHasMode(display, true);
             setBrightness(std::nullopt);
             vm.displays().setBrightnessStatus(other, kIOReturnNotReady);
         },
         -1.0f, "",
         failedReading() + "failed to get brightness of display 0x" + hex(other) + " (error " +
             std::to_string(kIOReturnNotReady) + ")"},
        {"no display list", [&] { vm.displays().setDisplayListStatus(kCGErrorFailure); }, -1.0f,
         "cannot get list of displays (error 1000)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.machine();
        Clock::shared().advance(0);  // reconfigurations land on the main run loop
        CaptureStdout();
        CaptureStderr();
        float brightness = AppDelegate::currentBrightness();
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(GetCapturedStdout(), c.out);
        EXPECT_EQ(brightness, c.brightness);
    }
}

}  // namespace
