// Latch sequences: after each tap, the HID posts, the modifier mask, the buttons that are on (both
// layouts agreeing) and the states announced with "QVModifierKeyPressed".
#include "tests/agent/keyboard/KeyboardFixture.h"

#include "platform/foundation/NSNotificationCenter.h"

#include <utility>

namespace {

// Not taps: the hot key's release of everything, and the release after a key called directly.
constexpr long kHotKey = -100;
// Both values are negative, while the tags tapped in these tests start at 0, so run can tell them
// apart.
constexpr long kReleaseExceptCaps = -101;

// One action and everything expected right after it. The list of buttons that are on includes both
// twins of a modifier. An empty notified list means no announcement was made, which differs from
// {0}, an announcement that no modifier is left.
struct Step {
    long tag;
    std::vector<ExpectedPost> posts;
    uint32_t mask;
    std::vector<long> on;
    std::vector<int64_t> notified;
};

class ModifierLatches : public KeyboardTest {
protected:
    // Steps build on one another: nothing is reset between them, nor between two calls of run in
    // one test. Posts and announced states are taken at each step, so a step sees its own alone,
    // while the mask and the lit buttons carry over.
    void run(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i + 1 << ", tag " << step.tag);
            if (step.tag == kHotKey)
                controller->postHotkeyEvent();
            else if (step.tag == kReleaseExceptCaps)
                controller->unsetKeysCeptCaps();
            else
                tap(step.tag);
            EXPECT_EQ(takePosts(), expected(step.posts));
            EXPECT_EQ(controller->hidDevice()->currFlagState(), step.mask);
            EXPECT_EQ(tagsOn(), step.on);
            EXPECT_EQ(takeNotifiedStates(), step.notified);
        }
    }
};

TEST_F(ModifierLatches, ModifiersLatchUntilTheNextKey) {
    // A flagsChanged post carries the whole mask after the change, not just the modifier that
    // moved: command gives kCommand, then shift gives kCommand | kShift. The second S shows that
    // the latches lasted for one key.
    run({
        {70, {flagsChanged(kCommandCode, kCommand)}, kCommand, {70, 72}, {kCommand}},
        {55, {flagsChanged(kShiftCode, kCommand | kShift)}, kCommand | kShift, {55, 66, 70, 72}, {kCommand | kShift}},
        {44,  // S: posted with both, then command and shift released, in that order
         {keyDown(1, kCommand | kShift), keyUp(1, kCommand | kShift), flagsChanged(kCommandCode, kShift),
          flagsChanged(kShiftCode, 0)},
         0, {}, {0}},
        {44, {keyDown(1), keyUp(1)}, 0, {}, {0}},
    });
}

TEST_F(ModifierLatches, TwinsFollowEachOtherAndASecondTapReleases) {
    // The twins are 69 and 73 for option, 70 and 72 for command, 55 and 66 for shift; control has
    // 68 alone. Either twin lights both with a single post, and either one releases what the other
    // latched.
    run({
        {69, {flagsChanged(kOptionCode, kOption)}, kOption, {69, 73}, {kOption}},
        {73, {flagsChanged(kOptionCode, 0)}, 0, {}, {0}},
        {72, {flagsChanged(kCommandCode, kCommand)}, kCommand, {70, 72}, {kCommand}},
        {70, {flagsChanged(kCommandCode, 0)}, 0, {}, {0}},
        {66, {flagsChanged(kShiftCode, kShift)}, kShift, {55, 66}, {kShift}},
        {68, {flagsChanged(kControlCode, kShift | kControl)}, kShift | kControl, {55, 66, 68}, {kShift | kControl}},
        {68, {flagsChanged(kControlCode, kShift)}, kShift, {55, 66}, {kShift}},
    });
}

TEST_F(ModifierLatches, CapsLockHoldsShiftAcrossKeysUntilTappedAgain) {
    // Caps lock posts the shift code and lights both shift buttons along with its own. After a key
    // only the latches on top of it go: with command added, the mask falls from kShift | kCommand
    // back to kShift. The announcement after a key is made even when the mask has not changed.
    run({
        {42, {flagsChanged(kShiftCode, kShift)}, kShift, {42, 55, 66}, {kShift}},
        {15, {keyDown(18, kShift), keyUp(18, kShift)}, kShift, {42, 55, 66}, {kShift}},
        {70,  // a latch on top of caps lock goes after the key, caps lock stays
         {flagsChanged(kCommandCode, kShift | kCommand)}, kShift | kCommand, {42, 55, 66, 70, 72}, {kShift | kCommand}},
        {43, {keyDown(0, kShift | kCommand), keyUp(0, kShift | kCommand), flagsChanged(kCommandCode, kShift)},
         kShift, {42, 55, 66}, {kShift}},
        {42, {flagsChanged(kShiftCode, 0)}, 0, {}, {0}},
    });
}

TEST_F(ModifierLatches, AShiftTapCancelsCapsLockAndShift) {
    // Tapping shift here releases it instead of latching it a second time. One post clears the
    // mask, and all three buttons go off.
    run({
        {42, {flagsChanged(kShiftCode, kShift)}, kShift, {42, 55, 66}, {kShift}},
        {66, {flagsChanged(kShiftCode, 0)}, 0, {}, {0}},
    });
}

TEST_F(ModifierLatches, CapsLockOverALatchedShiftPostsNothingNew) {
    // Shift is already in the mask, so caps lock has no change to post, but it still lights its
    // button and announces the state. From then on the shift outlives a key, where a plain latch
    // would have been released after it.
    run({
        {55, {flagsChanged(kShiftCode, kShift)}, kShift, {55, 66}, {kShift}},
        {42, {}, kShift, {42, 55, 66}, {kShift}},
        {43, {keyDown(0, kShift), keyUp(0, kShift)}, kShift, {42, 55, 66}, {kShift}},
    });
}

TEST_F(ModifierLatches, AKeyReleasesFnControlOptionCommandThenShift) {
    // Subtracting from this keeps the masks readable: all & ~kShift is fn, control, option and
    // command, the state before the last latch.
    constexpr uint32_t all = kShift | kControl | kOption | kCommand | kFn;
    // The space key goes out with all five modifiers, then each release post drops one bit:
    // without fn, then without control, then kShift | kCommand, then kShift, then 0. The single
    // {0} shows that the releases are announced once, at the end, and not one by one.
    run({
        {67, {flagsChanged(kFnCode, kFn)}, kFn, {67}, {kFn}},
        {68, {flagsChanged(kControlCode, kFn | kControl)}, kFn | kControl, {67, 68}, {kFn | kControl}},
        {69, {flagsChanged(kOptionCode, kFn | kControl | kOption)}, kFn | kControl | kOption, {67, 68, 69, 73},
         {kFn | kControl | kOption}},
        {70, {flagsChanged(kCommandCode, all & ~kShift)}, all & ~kShift, {67, 68, 69, 70, 72, 73}, {all & ~kShift}},
        {55, {flagsChanged(kShiftCode, all)}, all, {55, 66, 67, 68, 69, 70, 72, 73}, {all}},
        {71,
         {keyDown(49, all), keyUp(49, all), flagsChanged(kFnCode, all & ~kFn),
          flagsChanged(kControlCode, kShift | kOption | kCommand), flagsChanged(kOptionCode, kShift | kCommand),
          flagsChanged(kCommandCode, kShift), flagsChanged(kShiftCode, 0)},
         0, {}, {0}},
    });
}

TEST_F(ModifierLatches, TheHotKeyReleasesShiftFirstAndCapsLockToo) {
    // The order differs from the release after a key, where shift goes last and caps lock
    // survives. Here shift leaves first, so the masks run kFn | kCommand, kCommand, 0, and the
    // caps lock button goes off with it.
    run({
        {42, {flagsChanged(kShiftCode, kShift)}, kShift, {42, 55, 66}, {kShift}},
        {67, {flagsChanged(kFnCode, kShift | kFn)}, kShift | kFn, {42, 55, 66, 67}, {kShift | kFn}},
        {70, {flagsChanged(kCommandCode, kShift | kFn | kCommand)}, kShift | kFn | kCommand, {42, 55, 66, 67, 70, 72},
         {kShift | kFn | kCommand}},
        {kHotKey,
         {flagsChanged(kShiftCode, kFn | kCommand), flagsChanged(kFnCode, kCommand), flagsChanged(kCommandCode, 0)},
         0, {}, {0}},
        {kHotKey, {}, 0, {}, {0}},  // nothing latched: no event, still announced
    });
}

TEST_F(ModifierLatches, ReleaseExceptCapsKeepsCapsLockAndBothShiftKeys) {
    // With caps lock on, the call leaves the mask and the three buttons alone and posts nothing,
    // yet announces kShift. The hot key in between clears caps lock, after which the same call
    // announces 0.
    run({
        {42, {flagsChanged(kShiftCode, kShift)}, kShift, {42, 55, 66}, {kShift}},
        {kReleaseExceptCaps, {}, kShift, {42, 55, 66}, {kShift}},
        {kHotKey, {flagsChanged(kShiftCode, 0)}, 0, {}, {0}},
        {kReleaseExceptCaps, {}, 0, {}, {0}},
    });
}

TEST_F(ModifierLatches, EscapeAndUnknownTagsKeepTheLatches) {
    // Escape is tag 0 and goes out with the latched modifiers, but no release follows it, so
    // nothing is announced. Tag 78 does not even post. Command can therefore still join the
    // control that was latched at the start.
    run({
        {68, {flagsChanged(kControlCode, kControl)}, kControl, {68}, {kControl}},
        {0, {keyDown(53, kControl), keyUp(53, kControl)}, kControl, {68}, {}},
        {78, {}, kControl, {68}, {}},
        {70, {flagsChanged(kCommandCode, kControl | kCommand)}, kControl | kCommand, {68, 70, 72}, {kControl | kCommand}},
        {0, {keyDown(53, kControl | kCommand), keyUp(53, kControl | kCommand)}, kControl | kCommand, {68, 70, 72}, {}},
    });
}

TEST_F(ModifierLatches, EjectAndFnPostNothingButReleaseTheLatches) {
    // Tag 13 posts no key of its own, but still ends the fn latch. For tag 3 the latch also picks
    // the key code: 99 with fn, 103 without.
    run({
        {67, {flagsChanged(kFnCode, kFn)}, kFn, {67}, {kFn}},
        {13, {flagsChanged(kFnCode, 0)}, 0, {}, {0}},
        {67, {flagsChanged(kFnCode, kFn)}, kFn, {67}, {kFn}},
        {3, {keyDown(99, kFn), keyUp(99, kFn), flagsChanged(kFnCode, 0)}, 0, {}, {0}},
        {3, {keyDown(103), keyUp(103)}, 0, {}, {0}},  // fn held for one key only
    });
}

// The function layout's own keys, while it is shown: its fn and shift latch the standard layout's
// twins as well, and its keys find the latch whichever layout's button holds it.
TEST_F(ModifierLatches, TheFunctionLayoutLatchesBothLayouts) {
    showFunctionLayout(true);
    run({
        {67, {flagsChanged(kFnCode, kFn)}, kFn, {67}, {kFn}},
        {4, {keyDown(118, kFn), keyUp(118, kFn), flagsChanged(kFnCode, 0)}, 0, {}, {0}},
        {55, {flagsChanged(kShiftCode, kShift)}, kShift, {55, 66}, {kShift}},
        {42, {}, kShift, {42, 55, 66}, {kShift}},
    });
    // The caps lock and shift set in the function layout stay on across the switch, so the next
    // run starts from kShift and a tap on the standard shift releases it.
    showFunctionLayout(false);
    run({
        {66, {flagsChanged(kShiftCode, 0)}, 0, {}, {0}},  // the standard shift cancels the caps lock set there
    });
}

// A release announced from inside the announcement of a latch: every observer hears both, each
// notification with its own state, also those that hear the nested one first.
TEST_F(ModifierLatches, AnAnnouncementFromInsideAnotherKeepsItsOwnState) {
    auto* center = NSNotificationCenter::defaultCenter();
    bool released = false;
    // The nested announcement reaches this block as well. The exchange lets only the first call
    // release the keys, so the block does not keep setting itself off.
    auto releasing = center->addObserverForName("QVModifierKeyPressed", controller.get(), [&](NSNotification*) {
        if (!std::exchange(released, true)) controller->unsetKeys();
    });
    std::vector<int64_t> heardLater;
    auto later = center->addObserverForName("QVModifierKeyPressed", controller.get(), [&](NSNotification* note) {
        heardLater.push_back(*note->userInfo()->at("state").asInteger());
    });
    tap(55);
    EXPECT_EQ(takeNotifiedStates(), (std::vector<int64_t>{kShift, 0}));
    // This observer is called after the releasing one. The nested 0 therefore reaches it while the
    // outer kShift is still being delivered, and kShift comes second. It must still read kShift
    // then, although the mask is already 0.
    EXPECT_EQ(heardLater, (std::vector<int64_t>{0, kShift}));
    EXPECT_EQ(controller->hidDevice()->currFlagState(), 0u);
    // The blocks hold references to locals of this test, while the default center outlives it, so
    // both observers have to go before the test returns.
    center->removeObserver(releasing.get());
    center->removeObserver(later.get());
}

}  // namespace
