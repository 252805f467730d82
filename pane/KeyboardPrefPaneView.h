#pragma once
// The Keyboard tab: sliders for the key-repeat rate, the repeat-delay rate and the keyboard's
// transparency, the hidden-at-start check box, the long-press alternates check box, the check box
// that shows the keyboard while a text field has the focus, and the window-reset button. Each
// slider's change is stored in the settings domain, synchronised and announced to the agent; the
// hidden-at-start check box goes through the hidden-at-start marker and stays disabled while its
// write runs; the alternates check box is stored and synchronised (the agent reads it at each key
// press); the text focus check box, the high contrast check box and the key title size slider are
// stored and announced. Main thread only.
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSView.h"
#include "shared/settings/CommandRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KeyboardPrefPaneView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    std::shared_ptr<NSSlider> keyRepeatSlider;
    std::shared_ptr<NSSlider> keyDelaySlider;
    std::shared_ptr<NSSlider> transparancySlider;
    std::shared_ptr<NSButton> keyboardHiddenAtStartButton;
    std::shared_ptr<NSButton> longPressAlternatesButton;

    std::shared_ptr<NSButton> autoShowOnTextFocusButton;
    std::shared_ptr<NSButton> highContrastButton;
    std::shared_ptr<NSSlider> keyboardTitleScaleSlider;

    // The tab's refresh: the sliders and the other check boxes from the settings (the appearance's
    // as the agent reads them), then the hidden-at-start check box from the marker.
    void display() override;

    void repeatSliderValueChanged(NSObject* sender);
    void delaySliderValueChanged(NSObject* sender);
    void transparancySliderValueChanged(NSObject* sender);
    void resetKeyboardWindow(NSObject* sender);
    void keyboardHiddenAtStartClicked(NSObject* sender);
    // Stores "LongPressAlternates" as 1 or 0 and synchronises it.
    void longPressAlternatesClicked(NSObject* sender);
    // Stores AutoShowOnTextFocus as 1 or 0 and announces it.
    void autoShowOnTextFocusClicked(NSObject* sender);
    // Store KeyboardTheme as 1 or 0, and KeyboardTitleScale as the slider's value, and announce them.
    void highContrastClicked(NSObject* sender);
    void titleScaleSliderValueChanged(NSObject* sender);
    void refreshKeyboardHiddenState();

    // The shared settings and marker operations, under the names this tab answers to.
    float getFloatFromKey(std::string_view key, std::string_view appID, float fallback);
    std::optional<std::string> runCommand(const std::string& commandLine, quorprefs::TerminationHandler terminationHandler);
    bool getKeyboardHiddenAtStartPrefs();
    void touchFileForHiddenAtStart();
    void untouchFileForHiddenAtStart();

private:
    void storeSliderValue(const std::shared_ptr<NSSlider>& slider, std::string_view key);
};
