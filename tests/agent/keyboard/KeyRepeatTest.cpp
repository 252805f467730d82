// Auto-repeat of held keys: the timing each key button takes from the repeat settings, what a held
// continuous key posts on the virtual clock, settings that a held key cannot honour, and the pane's
// change notifications re-timing every key from another process.
#include "agent/hid/MyHIDDevice.h"
#include "platform/appkit/UIAutomation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr uint32_t kShift = 0x20000, kCommand = 0x100000;
constexpr uint16_t kShiftCode = 56, kCommandCode = 55;
constexpr long kSTag = 44;
constexpr uint16_t kSCode = 1;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Timing {
    double delay, interval;
};
Timing periodicTiming(const QV_KeyboardButton& button) {
    float delay = 0, interval = 0;
    button.getPeriodicDelay(&delay, &interval);
    return {delay, interval};
}

// Settings written before the keyboard loads; nullopt leaves a setting out.
class KeyRepeat : public ShippedKeyboardTest {
protected:
    explicit KeyRepeat(std::optional<Value> repeat = Value(10.0f), std::optional<Value> delay = Value(2.0f)) {
        writeSetting("KeyRepeat", std::move(repeat));
        writeSetting("KeyRepeatDelay", std::move(delay));
    }
    void setRepeatSettings(std::optional<Value> repeat, std::optional<Value> delay) {
        writeSetting("KeyRepeat", std::move(repeat));
        writeSetting("KeyRepeatDelay", std::move(delay));
        for (QV_KeyboardButton* button : allKeys()) button->keyboardRepeatPrefChanged();
    }
    // Presses S and holds it for `seconds` of virtual time; the number of S key-downs posted.
    size_t holdS(double seconds) {
        takePosts();
        EXPECT_EQ(UIAutomation::press({sharedFrom<NSView>(key(kSTag))}), "");
        Clock::shared().advance(seconds);
        EXPECT_EQ(UIAutomation::release(), "");
        size_t downs = 0;
        for (const auto& post : vm.hid().posts())
            if (post.type == NX_KEYDOWN && post.data.key.keyCode == kSCode) ++downs;
        vm.hid().clearPosts();
        return downs;
    }
};

}  // namespace

TEST_F(KeyRepeat, EveryKeyTakesItsTimingFromTheSettingsAtLoad) {
    for (QV_KeyboardButton* button : allKeys()) {
        NSSize rate = button->repeatRate();
        // Quotients of 32-bit floats: 1 / 10 is not 0.1 exactly.
        EXPECT_EQ(rate.width, 0.5);
        EXPECT_EQ(rate.height, double(1.0f / 10.0f));
        Timing timing = periodicTiming(*button);
        EXPECT_EQ(timing.delay, 0.5);
        EXPECT_EQ(timing.interval, double(0.1f));
    }
}

TEST_F(KeyRepeat, TheTimingFollowsBothSettingsAndClampsWhatAHeldKeyCannotHonour) {
    struct Case {
        const char* name;
        std::optional<Value> repeat, delay;
        NSSize rate;
        Timing timing;
    };
    const Case cases[] = {
        {"KeyRepeat 0: a minute, whatever the delay", Value(0.0f), Value(2.0f), {60, 60}, {60, 60}},
        {"both missing: KeyRepeat 0", std::nullopt, std::nullopt, {60, 60}, {60, 60}},
        {"delay missing: 1 second", Value(20.0f), std::nullopt, {1.0, 0.05f}, {1.0, 0.05f}},
        {"a delay that is no number: 1 second", Value(4.0f), Value("soon"), {1.0, 0.25}, {1.0, 0.25}},
        {"integers read as numbers", Value(5), Value(1), {1.0, 0.2f}, {1.0, 0.2f}},
        {"KeyRepeatDelay 0: an infinite delay, no repeating", Value(10.0f), Value(0.0f), {kInfinity, 0.1f}, {kInfinity, 0.1f}},
        {"a negative delay: no repeating", Value(10.0f), Value(-2.0f), {-0.5, 0.1f}, {kInfinity, 0.1f}},
        {"a delay of a million seconds: no repeating", Value(10.0f), Value(1e-6f), {double(1 / 1e-6f), 0.1f}, {kInfinity, 0.1f}},
        {"a negative repeat rate: no repeating", Value(-5.0f), Value(2.0f), {0.5, -0.2f}, {kInfinity, 0.02f}},
        {"a huge repeat rate: the interval's floor", Value(1e9f), Value(2.0f), {0.5, double(1 / 1e9f)}, {0.5, 0.02f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRepeatSettings(c.repeat, c.delay);
        for (QV_KeyboardButton* button : allKeys()) {
            EXPECT_EQ(button->repeatRate(), c.rate) << "key " << button->tag();
            Timing timing = periodicTiming(*button);
            EXPECT_EQ(timing.delay, c.timing.delay) << "key " << button->tag();
            EXPECT_EQ(timing.interval, c.timing.interval) << "key " << button->tag();
        }
    }
}

TEST_F(KeyRepeat, AHeldKeyPostsAtThePressAfterTheDelayAndAtEveryIntervalReleasingLatchesEachTime) {
    tap(55);
    takePosts();
    QV_KeyboardButton* s = key(kSTag);
    ASSERT_EQ(UIAutomation::press({sharedFrom<NSView>(s)}), "");
    EXPECT_EQ(takePosts(), expected({keyDown(kSCode, kShift), keyUp(kSCode, kShift), flagsChanged(kShiftCode, 0)}));
    Clock::shared().advance(0.499);
    EXPECT_TRUE(takePosts().empty());
    Clock::shared().advance(0.002);  // 0.501
    EXPECT_EQ(takePosts(), expected({keyDown(kSCode), keyUp(kSCode)}));

    key(70)->performClick(nullptr);  // command latched while S is held
    EXPECT_EQ(takePosts(), expected({flagsChanged(kCommandCode, kCommand)}));
    Clock::shared().advance(0.1);  // 0.601
    EXPECT_EQ(takePosts(),
              expected({keyDown(kSCode, kCommand), keyUp(kSCode, kCommand), flagsChanged(kCommandCode, 0)}));
    EXPECT_EQ(key(70)->state(), NSOffState);
    EXPECT_EQ(key(72)->state(), NSOffState);
    Clock::shared().advance(0.1);  // 0.701
    EXPECT_EQ(takePosts(), expected({keyDown(kSCode), keyUp(kSCode)}));

    ASSERT_EQ(UIAutomation::release(), "");
    Clock::shared().advance(5);
    EXPECT_TRUE(takePosts().empty());
    EXPECT_EQ(s->state(), NSOffState);
}

TEST_F(KeyRepeat, SettingsAHeldKeyCannotHonourNeitherFloodNorHang) {
    struct Case {
        const char* name;
        std::optional<Value> repeat, delay;
        double hold;
        size_t downs;
    };
    const Case cases[] = {
        {"KeyRepeat 0: once at the press, then after a full minute", Value(0.0f), Value(2.0f), 59.9, 1},
        {"KeyRepeat 0 held past the minute", Value(0.0f), Value(2.0f), 60.001, 2},
        {"KeyRepeatDelay 0: never repeats", Value(10.0f), Value(0.0f), 3600, 1},
        {"a negative delay: never repeats", Value(10.0f), Value(-2.0f), 3600, 1},
        {"a negative rate: never repeats", Value(-5.0f), Value(2.0f), 3600, 1},
        // After 0.5 s, one repeat per 0.02 s: 0.5, 0.52 ... 1.5.
        {"a billion repeats a second: at most fifty", Value(1e9f), Value(2.0f), 1.51, 1 + 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRepeatSettings(c.repeat, c.delay);
        EXPECT_EQ(holdS(c.hold), c.downs);
    }
}

namespace {

class KeyRepeatAcrossProcesses : public KeyRepeat {
protected:
    // The bus comes before the keyboard, whose buttons start observing it when they load.
    PrivateBus bus;
};

void runTool(const std::vector<std::string>& argv) {
    ProgramResult result = runProgram(argv);
    ASSERT_EQ(result.status, 0) << result.err;
}

}  // namespace

TEST_F(KeyRepeatAcrossProcesses, ThePanesRepeatOrDelayNotificationRetimesEveryKeyFromBothSettings) {
    runTool({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyRepeat", "-float", "20"});
    EXPECT_EQ(periodicTiming(*key(kSTag)).interval, double(0.1f));  // keys do not watch the settings

    runTool({programPath("quorva-notify"), "post", "com.quorva.quorprefs.keyboard.window.repeat"});
    auto everyKeyHas = [&](Timing want) {
        return [this, want] {
            for (QV_KeyboardButton* button : allKeys()) {
                Timing timing = periodicTiming(*button);
                if (timing.delay != want.delay || timing.interval != want.interval) return false;
            }
            return true;
        };
    };
    EXPECT_TRUE(RunLoop::main().runUntil(everyKeyHas({0.5, 0.05f})));

    runTool({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyRepeatDelay", "-float", "4"});
    runTool({programPath("quorva-notify"), "post", "com.quorva.quorprefs.keyboard.window.delay"});
    EXPECT_TRUE(RunLoop::main().runUntil(everyKeyHas({0.25, 0.05f})));
    EXPECT_EQ(holdS(0.26), 2u);
}
