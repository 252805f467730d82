/*
 * Moves keyboard settings between the tab's controls and the settings domain. display() fills the
 * controls, and most actions write one value back through quorprefs::writeChangedSetting, the
 * sliders by way of storeSliderValue. The hidden-at-start box works differently: its state comes
 * from a marker that is changed by a queued operation. A click disables the box and starts the
 * change, and refreshKeyboardHiddenState then reads the marker again and enables the box.
 */
#include "pane/KeyboardPrefPaneView.h"

#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/ClassRegistry.h"
#include "shared/settings/HiddenAtStartMarker.h"
#include "shared/settings/SettingsDomain.h"

// These strings are how the interface description reaches the members, so renaming an outlet or
// action here breaks its connection there.
void KeyboardPrefPaneView::registerClass() {
    ClassBuilder<KeyboardPrefPaneView>("KeyboardPrefPaneView", "NSView")
        .outlet("keyRepeatSlider", &KeyboardPrefPaneView::keyRepeatSlider)
        .outlet("keyDelaySlider", &KeyboardPrefPaneView::keyDelaySlider)
        .outlet("transparancySlider", &KeyboardPrefPaneView::transparancySlider)
        .outlet("keyboardHiddenAtStartButton", &KeyboardPrefPaneView::keyboardHiddenAtStartButton)
        .outlet("longPressAlternatesButton", &KeyboardPrefPaneView::longPressAlternatesButton)
        .outlet("autoShowOnTextFocusButton", &KeyboardPrefPaneView::autoShowOnTextFocusButton)
        .outlet("highContrastButton", &KeyboardPrefPaneView::highContrastButton)
        .outlet("keyboardTitleScaleSlider", &KeyboardPrefPaneView::keyboardTitleScaleSlider)
        .action("repeatSliderValueChanged:", &KeyboardPrefPaneView::repeatSliderValueChanged)
        .action("delaySliderValueChanged:", &KeyboardPrefPaneView::delaySliderValueChanged)
        .action("transparancySliderValueChanged:", &KeyboardPrefPaneView::transparancySliderValueChanged)
        .action("resetKeyboardWindow:", &KeyboardPrefPaneView::resetKeyboardWindow)
        .action("keyboardHiddenAtStartClicked:", &KeyboardPrefPaneView::keyboardHiddenAtStartClicked)
        .action("longPressAlternatesClicked:", &KeyboardPrefPaneView::longPressAlternatesClicked)
        .action("autoShowOnTextFocusClicked:", &KeyboardPrefPaneView::autoShowOnTextFocusClicked)
        .action("highContrastClicked:", &KeyboardPrefPaneView::highContrastClicked)
        .action("titleScaleSliderValueChanged:", &KeyboardPrefPaneView::titleScaleSliderValueChanged);
}

// Each outlet is checked on its own, so a control missing from the interface is skipped and the
// rest are still filled. Every setting is read again on each call, which picks up changes made
// elsewhere.
void KeyboardPrefPaneView::display() {
    using namespace quorprefs;
    if (keyRepeatSlider) keyRepeatSlider->setFloatValue(getFloatFromKey(kKeyRepeat, kDomain, kPaneKeyRepeatFallback));
    if (keyDelaySlider) keyDelaySlider->setFloatValue(getFloatFromKey(kKeyRepeatDelay, kDomain, kKeyRepeatDelayFallback));
    if (transparancySlider)
        transparancySlider->setFloatValue(getFloatFromKey(kKeyboardTransparancy, kDomain, kPaneTransparancyFallback));
    if (longPressAlternatesButton) {
        // Any nonzero number counts as on, so a stored 2 shows as ticked.
        bool on = getUnsignedIntFromKey(kLongPressAlternates, kDomain, kLongPressAlternatesFallback) != 0;
        longPressAlternatesButton->setState(on ? NSOnState : NSOffState);
    }
    if (autoShowOnTextFocusButton)
        autoShowOnTextFocusButton->setState(getUnsignedIntFromKey(kAutoShowOnTextFocus, kDomain, 0) ? NSOnState
                                                                                                     : NSOffState);
    if (highContrastButton) {
        // Only the high contrast value ticks the box; the standard theme and any unknown number
        // show as unticked. The cast makes the unsigned reading comparable with the signed theme
        // constants.
        bool on = int32_t(getUnsignedIntFromKey(kKeyboardTheme, kDomain, kKeyboardThemeStandard)) ==
                  kKeyboardThemeHighContrast;
        highContrastButton->setState(on ? NSOnState : NSOffState);
    }
    if (keyboardTitleScaleSlider)
        keyboardTitleScaleSlider->setFloatValue(getFloatFromKey(kKeyboardTitleScale, kDomain, kKeyboardTitleScaleDefault));
    refreshKeyboardHiddenState();
}

void KeyboardPrefPaneView::storeSliderValue(const std::shared_ptr<NSSlider>& slider, std::string_view key) {
    // The value as the slider gives it, as a 32-bit float: the agent reads these as rates and a
    // transparency, so the tab does no scaling of its own.
    if (slider) quorprefs::writeChangedSetting(key, Value(slider->floatValue()));
}

// The slider actions read their outlet and ignore the sender, so if the outlet is not connected
// nothing is stored.
void KeyboardPrefPaneView::repeatSliderValueChanged(NSObject*) { storeSliderValue(keyRepeatSlider, quorprefs::kKeyRepeat); }

void KeyboardPrefPaneView::delaySliderValueChanged(NSObject*) { storeSliderValue(keyDelaySlider, quorprefs::kKeyRepeatDelay); }

void KeyboardPrefPaneView::transparancySliderValueChanged(NSObject*) {
    storeSliderValue(transparancySlider, quorprefs::kKeyboardTransparancy);
}

void KeyboardPrefPaneView::resetKeyboardWindow(NSObject*) { quorprefs::postWindowReset(); }

void KeyboardPrefPaneView::keyboardHiddenAtStartClicked(NSObject* sender) {
    auto* checkBox = dynamic_cast<NSControl*>(sender);
    if (!checkBox) return;
    long state = checkBox->state();  // already the clicked state
    // This must come before the change is started: the refresh that follows the change enables the
    // box again, and disabling it afterwards could leave it disabled for good. It also keeps a
    // second click from starting an opposite change while the first is running.
    checkBox->setEnabled(false);
    if (state != NSOffState)
        touchFileForHiddenAtStart();
    else
        untouchFileForHiddenAtStart();
}

void KeyboardPrefPaneView::longPressAlternatesClicked(NSObject* sender) {
    auto* checkBox = dynamic_cast<NSControl*>(sender);
    if (!checkBox) return;
    CFPreferencesSetAppValue(quorprefs::kLongPressAlternates, Value(int32_t(checkBox->state() != NSOffState ? 1 : 0)),
                             quorprefs::kDomain);
    // Setting the value alone leaves it pending in this process; synchronising writes it out,
    // where other processes can read it.
    CFPreferencesAppSynchronize(quorprefs::kDomain);
}

void KeyboardPrefPaneView::autoShowOnTextFocusClicked(NSObject* sender) {
    // The state comes from the sender, not from the outlet, and a null sender or one that is not a
    // control writes nothing.
    if (auto* checkBox = dynamic_cast<NSControl*>(sender))
        quorprefs::writeChangedSetting(quorprefs::kAutoShowOnTextFocus, Value(checkBox->state() != NSOffState ? 1 : 0));
}

void KeyboardPrefPaneView::highContrastClicked(NSObject* sender) {
    // The box stands for a choice between two theme numbers, so unticking it writes the standard
    // theme explicitly instead of removing the key.
    if (auto* checkBox = dynamic_cast<NSControl*>(sender))
        quorprefs::writeChangedSetting(quorprefs::kKeyboardTheme,
                                       Value(checkBox->state() != NSOffState ? quorprefs::kKeyboardThemeHighContrast
                                                                             : quorprefs::kKeyboardThemeStandard));
}

void KeyboardPrefPaneView::titleScaleSliderValueChanged(NSObject*) {
    storeSliderValue(keyboardTitleScaleSlider, quorprefs::kKeyboardTitleScale);
}

// The box shows what the marker says, not what was clicked: if the marker still reads as not
// hidden after a tick, the box goes back to unticked. This is also where the box is enabled again
// after a click.
void KeyboardPrefPaneView::refreshKeyboardHiddenState() {
    bool hidden = getKeyboardHiddenAtStartPrefs();
    if (!keyboardHiddenAtStartButton) return;
    keyboardHiddenAtStartButton->setState(hidden ? NSOnState : NSOffState);
    keyboardHiddenAtStartButton->setEnabled(true);
}

float KeyboardPrefPaneView::getFloatFromKey(std::string_view key, std::string_view appID, float fallback) {
    return quorprefs::getFloatFromKey(key, appID, fallback);
}

std::optional<std::string> KeyboardPrefPaneView::runCommand(const std::string& commandLine,
                                                            quorprefs::TerminationHandler terminationHandler) {
    // The handler is taken by value and moved on, so this view keeps no copy of it.
    return quorprefs::runCommand(commandLine, std::move(terminationHandler));
}

bool KeyboardPrefPaneView::getKeyboardHiddenAtStartPrefs() { return quorprefs::readHiddenAtStart(); }

void KeyboardPrefPaneView::touchFileForHiddenAtStart() {
    // The queued refresh holds the view, so it runs even if the tab went away meanwhile.
    quorprefs::touchFileForHiddenAtStart([self = sharedFrom(this)] {
        if (self) self->refreshKeyboardHiddenState();
    });
}

void KeyboardPrefPaneView::untouchFileForHiddenAtStart() {
    // Captures a shared reference for the same reason as in touchFileForHiddenAtStart: the refresh
    // may run after the tab has gone.
    quorprefs::untouchFileForHiddenAtStart([self = sharedFrom(this)] {
        if (self) self->refreshKeyboardHiddenState();
    });
}
