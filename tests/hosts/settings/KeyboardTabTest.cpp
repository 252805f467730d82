// The Keyboard tab, as another process sees it: each control's setting in the domain (read by
// quorva-defaults) and its notification on the bus (heard by quorva-notify listen).
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSSlider.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/hosts/settings/PaneHostFixture.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/StandInSystemRoot.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kEndOfTest = "com.quorva.test.end";

class KeyboardTab : public PaneHost {
protected:
    PrivateBus bus;  // before the pane's centre connects

    std::string marker() const { return hiddenAtStartMarkerUnder(root); }
    NSButton* checkBox() { return outlet<NSButton>("keyboardHiddenAtStartButton"); }

    // The notifications a listener in another process heard, in order, up to the end marker this
    // test posts.
    static std::vector<json> heardUntilTheEnd(ChildProcess& listener) {
        // The pane posts from this same process, and the bus keeps one sender's signals in order,
        // so what the pane posted earlier is printed ahead of this marker.
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName(kEndOfTest, std::nullopt);
        std::vector<json> heard;
        while (auto line = listener.readLine(10)) {
            json note = json::parse(*line, nullptr, false);
            if (note.value("name", "") == kEndOfTest) return heard;
            // Pings can still be queued here: if waitUntilHeard posted three before the first line
            // came out, two are left to be read and must not count as the pane's.
            if (note.value("name", "") != "com.quorva.test.ping") heard.push_back(note);
        }
        ADD_FAILURE() << "the listener stopped before the end of the test";
        return heard;
    }
    // A signal sent before the listener has subscribed is lost to it, so one ping would not do. Up
    // to 100 are posted, and the first printed line shows that later notifications will be heard.
    // Call it before the first action whose notification matters.
    static void waitUntilHeard(ChildProcess& listener) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            NSDistributedNotificationCenter::defaultCenter()->postNotificationName("com.quorva.test.ping", std::nullopt);
            if (listener.readLine(0.1)) return;
        }
        FAIL() << "quorva-notify listen printed nothing";
    }
    // An opener that logs each call to `calls` and holds every write until the file `gate` exists;
    // with `failWrites`, a released write fails without touching the marker.
    void useSlowOpener(bool failWrites = false) {
        std::string opener = root + "/usr/libexec/authopen";
        // Removed first so that writeFile makes a new file; if the entry is a link, writing
        // through it would change the file it points to.
        fs::remove(opener);
        writeFile(opener, "#!/bin/sh\n"
                          "echo \"$*\" >> '" + dir.file("calls") + "'\n"
                          "if [ \"$1\" = -c ]; then\n"
                          "  while [ ! -e '" + dir.file("gate") + "' ]; do sleep 0.01; done\n" +
                              (failWrites ? "  exit 1\n" : "") +
                          "fi\n"
                          "exec '" QUORVA_BUILD_DIR "/system-root/usr/libexec/authopen' \"$@\"\n");
        // The new file needs its execute bit, or the pane could not run it as a program.
        fs::permissions(opener, fs::perms::owner_all);
    }
    int writesStarted() const {
        int writes = 0;
        // No log file means the opener has not been called yet, which counts as no writes.
        std::string calls = fs::exists(dir.file("calls")) ? readFile(dir.file("calls")) : "";
        // "$*" in the script joins the arguments with spaces, so a write is found by the text "-c
        // -w". Searching on from at + 1 keeps the same match from being counted twice.
        for (size_t at = calls.find("-c -w"); at != std::string::npos; at = calls.find("-c -w", at + 1)) ++writes;
        return writes;
    }
};

TEST_F(KeyboardTab, EachControlStoresSynchronisesAndAnnouncesItsSetting) {
    // The listener is ready before the pane is shown, so a notification posted merely by showing
    // the pane would also land in the list and fail the final comparison.
    ChildProcess listener({programPath("quorva-notify"), "listen"});
    waitUntilHeard(listener);
    ASSERT_NE(showQuorvaPane(), nullptr);

    struct Case {
        const char* slider;
        double value;
        const char* key;
        const char* notification;
    };
    // These values are exact in binary, so turning them into float and then text loses nothing:
    // 7.5 is expected as "7.5", with no rounding digits.
    const Case cases[] = {
        {"keyRepeatSlider", 7.5, "KeyRepeat", "com.quorva.quorprefs.keyboard.window.repeat"},
        {"keyDelaySlider", 2.5, "KeyRepeatDelay", "com.quorva.quorprefs.keyboard.window.delay"},
        {"transparancySlider", 0.25, "KeyboardTransparancy", "com.quorva.quorprefs.keyboard.window.dims"},
        {"keyboardTitleScaleSlider", 1.25, "KeyboardTitleScale", "com.quorva.quorprefs.keyboard.window.appearance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        ASSERT_EQ(UIAutomation::setValue(element(c.slider), c.value), "");
        // Synchronised before the post: another process reads the new value.
        EXPECT_EQ(storedSetting(c.key), json(float(c.value)).dump());
    }
    // The setting starts out absent and the box off, so the first click stores 1 and the second 0.
    for (const char* stored : {"1", "0"}) {
        ASSERT_EQ(UIAutomation::click(element("autoShowOnTextFocusButton")), "");
        EXPECT_EQ(storedSetting("AutoShowOnTextFocus"), stored);
    }
    for (const char* stored : {"1", "0"}) {
        ASSERT_EQ(UIAutomation::click(element("highContrastButton")), "");
        EXPECT_EQ(storedSetting("KeyboardTheme"), stored);
    }
    // Reset only announces itself. Comparing the whole domain's text before and after shows that
    // it changes no setting, neither those stored above nor the others.
    std::string before = runProgram({programPath("quorva-defaults"), "read", "com.quorva.quorprefs"}).out;
    ASSERT_EQ(UIAutomation::click(titled("Reset Keyboard Window")), "");
    EXPECT_EQ(runProgram({programPath("quorva-defaults"), "read", "com.quorva.quorprefs"}).out, before);

    // Nine in the order of the actions above: four sliders, two clicks on each of the two boxes,
    // then the reset. The lists are compared whole, so a doubled, missing or reordered post fails.
    // The contrast box and the title slider share the appearance name.
    std::vector<json> expected;
    for (const char* name : {"com.quorva.quorprefs.keyboard.window.repeat", "com.quorva.quorprefs.keyboard.window.delay",
                             "com.quorva.quorprefs.keyboard.window.dims", "com.quorva.quorprefs.keyboard.window.appearance",
                             "com.quorva.quorprefs.keyboard.window.autoshow", "com.quorva.quorprefs.keyboard.window.autoshow",
                             "com.quorva.quorprefs.keyboard.window.appearance",
                             "com.quorva.quorprefs.keyboard.window.appearance", "com.quorva.quorprefs.keyboard.window.reset"})
        expected.push_back({{"name", name}, {"object", nullptr}, {"userInfo", nullptr}});
    EXPECT_EQ(heardUntilTheEnd(listener), expected);
}

TEST_F(KeyboardTab, SliderRangesKeepTheKeyboardVisibleAndRepeatingPossible) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    // Rates: larger is faster. 0 repeats stops repeating; a delay rate of 0 would wait for ever.
    EXPECT_EQ(outlet<NSSlider>("keyRepeatSlider")->minValue(), 0);
    EXPECT_GT(outlet<NSSlider>("keyRepeatSlider")->maxValue(), 1);
    EXPECT_GT(outlet<NSSlider>("keyDelaySlider")->minValue(), 0);
    EXPECT_LT(outlet<NSSlider>("transparancySlider")->maxValue(), 1);
    // A drag past the end stops at the end: the keyboard never becomes fully transparent.
    ASSERT_EQ(UIAutomation::setValue(element("transparancySlider"), 5), "");
    // A missing setting becomes "1", which is not below 1, so the check also fails if the slider
    // stored nothing.
    EXPECT_LT(std::stod(storedSetting("KeyboardTransparancy").value_or("1")), 1);
    ASSERT_EQ(UIAutomation::setValue(element("keyDelaySlider"), -3), "");
    // The fallback "0" fails this check in the same way when nothing was stored.
    EXPECT_GT(std::stod(storedSetting("KeyRepeatDelay").value_or("0")), 0);
    // Titles from their description's size to 1.6 times it, as the agent reads them.
    EXPECT_EQ(outlet<NSSlider>("keyboardTitleScaleSlider")->minValue(), 1);
    // 1.6 has no exact binary form, so its double and float values differ; both sides are compared
    // as float.
    EXPECT_EQ(float(outlet<NSSlider>("keyboardTitleScaleSlider")->maxValue()), 1.6f);
}

TEST_F(KeyboardTab, NoTwoOfItsControlsOrLabelsOverlap) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    // The button's parent holds the tab's controls and labels, and only its direct children are
    // compared.
    auto* tab = outlet<NSView>("highContrastButton")->superview();
    ASSERT_NE(tab, nullptr);
    const auto& views = tab->subviews();
    for (size_t i = 0; i < views.size(); ++i) {
        // The part inside the tab equals the whole frame only if nothing sticks out: in a tab 300
        // wide, a view 40 wide at x 280 is cut to 20 and fails.
        EXPECT_EQ(NSIntersectionRect(tab->bounds(), views[i]->frame()), views[i]->frame()) << "view " << i << " leaves the tab";
        // Starting at i + 1 looks at each pair once and keeps a view from being compared with
        // itself. Frames that only touch have an empty intersection and pass.
        for (size_t j = i + 1; j < views.size(); ++j)
            EXPECT_TRUE(NSIsEmptyRect(NSIntersectionRect(views[i]->frame(), views[j]->frame())))
                << "views " << i << " and " << j;
    }
}

TEST_F(KeyboardTab, ShowsTheStoredSettingsEachTimeItIsShownAndFallsBackForOtherTypes) {
    // Stored before the pane is shown, so these are what the controls first load: one value of the
    // wrong type, one integer and one float.
    storeSetting({"-string", "fast"}, "KeyRepeat");
    storeSetting({"-int", "2"}, "KeyRepeatDelay");
    storeSetting({"-float", "0.5"}, "KeyboardTransparancy");
    ASSERT_NE(showQuorvaPane(), nullptr);
    EXPECT_EQ(outlet<NSSlider>("keyRepeatSlider")->floatValue(), 0.5f);  // a string is no number
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 2.0f);   // an integer reads as a float
    EXPECT_EQ(outlet<NSSlider>("transparancySlider")->floatValue(), 0.5f);
    // The pane's defaults filled the gap and left the string alone.
    EXPECT_EQ(storedSetting("KeyRepeat"), "fast");
    EXPECT_EQ(storedSetting("MinBrightnessOverride"), "1");
    // Hidden-at-start is kept in the marker file, not in the domain, so the pane's defaults must
    // not add it here.
    EXPECT_EQ(storedSetting("KeyboardHiddenAtStart"), std::nullopt);
    // Off until the user turns it on, and never written for them.
    EXPECT_EQ(outlet<NSButton>("autoShowOnTextFocusButton")->state(), NSOffState);
    EXPECT_EQ(storedSetting("AutoShowOnTextFocus"), std::nullopt);
    EXPECT_EQ(outlet<NSButton>("highContrastButton")->state(), NSOffState);
    EXPECT_EQ(outlet<NSSlider>("keyboardTitleScaleSlider")->floatValue(), 1.0f);
    EXPECT_EQ(storedSetting("KeyboardTheme"), std::nullopt);
    EXPECT_EQ(storedSetting("KeyboardTitleScale"), std::nullopt);

    storeSetting({"-float", "3"}, "KeyRepeatDelay");
    storeSetting({"-int", "1"}, "AutoShowOnTextFocus");
    storeSetting({"-int", "1"}, "KeyboardTheme");
    storeSetting({"-float", "1.4"}, "KeyboardTitleScale");
    clickTab(kAboutTab);
    // The slider still shows the old 2 although 3 is stored: neither storing a setting nor opening
    // another tab reloads the controls. Coming back to the Keyboard tab does.
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 2.0f);
    clickTab(kKeyboardTab);
    EXPECT_EQ(outlet<NSSlider>("keyDelaySlider")->floatValue(), 3.0f);
    EXPECT_EQ(outlet<NSButton>("autoShowOnTextFocusButton")->state(), NSOnState);
    EXPECT_EQ(outlet<NSButton>("highContrastButton")->state(), NSOnState);
    EXPECT_EQ(outlet<NSSlider>("keyboardTitleScaleSlider")->floatValue(), 1.4f);
}

TEST_F(KeyboardTab, TheCheckBoxShowsWhatTheMarkerHoldsAfterEachWrite) {
    ASSERT_NE(showQuorvaPane(), nullptr);
    NSButton* box = checkBox();
    EXPECT_EQ(box->state(), NSOffState);  // no marker yet
    EXPECT_TRUE(box->isEnabled());

    ASSERT_EQ(UIAutomation::click(element("keyboardHiddenAtStartButton")), "");
    EXPECT_FALSE(box->isEnabled());  // at once, while the write runs
    // The box is enabled again only when the write is over, so its state and the marker are
    // compared after this wait, not straight after the click.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return box->isEnabled(); }));
    EXPECT_EQ(box->state(), NSOnState);
    EXPECT_EQ(readFile(marker()), "1\n");

    ASSERT_EQ(UIAutomation::click(element("keyboardHiddenAtStartButton")), "");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return box->isEnabled(); }));
    // The second click must write "0" into the marker rather than remove it, and the box must read
    // that as off.
    EXPECT_EQ(box->state(), NSOffState);
    EXPECT_EQ(readFile(marker()), "0\n");
}

TEST_F(KeyboardTab, AWriteThatFailsBringsTheCheckBoxBackUnticked) {
    useSlowOpener(/*failWrites=*/true);
    // The gate exists from the start, so the write is not held and fails right away.
    writeFile(dir.file("gate"), "");
    ASSERT_NE(showQuorvaPane(), nullptr);
    ASSERT_EQ(UIAutomation::click(element("keyboardHiddenAtStartButton")), "");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return checkBox()->isEnabled(); }));
    // The click had ticked the box. With the write failed there is still no marker, so the box
    // must go back to off instead of keeping the user's choice.
    EXPECT_EQ(checkBox()->state(), NSOffState);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(KeyboardTab, WhileAWriteRunsTheCheckBoxRefusesASecondOne) {
    useSlowOpener();
    ASSERT_NE(showQuorvaPane(), nullptr);
    NSButton* box = checkBox();
    ASSERT_EQ(UIAutomation::click(element("keyboardHiddenAtStartButton")), "");
    // Waiting for the log entry makes sure the first write has reached the opener and is held, so
    // the second click falls within it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return writesStarted() == 1; }));

    // The write is held: the box stays disabled and a second click starts nothing.
    UIAutomation::click(element("keyboardHiddenAtStartButton"));
    // Calls the button directly as well, so the refusal does not depend on the automation turning
    // down a disabled control.
    box->performClick(nullptr);
    EXPECT_FALSE(box->isEnabled());
    // Still on from the first click; a second one getting through would have toggled it off.
    EXPECT_EQ(box->state(), NSOnState);

    writeFile(dir.file("gate"), "");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return box->isEnabled(); }));
    // A second write might have been queued and not yet started. Letting the queue run dry first
    // means the count below would include it.
    ASSERT_TRUE(platform::waitForGlobalQueueIdle());
    EXPECT_EQ(writesStarted(), 1);
    EXPECT_EQ(box->state(), NSOnState);
    EXPECT_EQ(readFile(marker()), "1\n");
}

TEST_F(KeyboardTab, TheAlternatesCheckBoxStoresItsSettingAndShowsTheStoredOne) {
    // Starts from a stored 1, so the first click has to store 0; a box that ignored the stored
    // value would start off and store 1 instead.
    storeSetting({"-int", "1"}, "LongPressAlternates");
    ASSERT_NE(showQuorvaPane(), nullptr);
    auto* box = outlet<NSButton>("longPressAlternatesButton");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->state(), NSOnState);
    ASSERT_EQ(UIAutomation::click(element("longPressAlternatesButton")), "");
    EXPECT_EQ(storedSetting("LongPressAlternates"), "0");  // synchronised: another process reads it
    ASSERT_EQ(UIAutomation::click(element("longPressAlternatesButton")), "");
    EXPECT_EQ(storedSetting("LongPressAlternates"), "1");

    storeSetting({"-int", "0"}, "LongPressAlternates");
    // The tab has to be left and shown again, since its controls read the stored settings when it
    // is shown.
    clickTab(kAboutTab);
    clickTab(kKeyboardTab);
    EXPECT_EQ(box->state(), NSOffState);
}

}  // namespace
