// AppDelegate's keyboard window policy: the start-up show, toggling, the screen saver, the screen
// lock, the login window, the transparency setting and the pane's reset (the text focus's part is
// AppDelegate+AutoShow.cpp).
#include "agent/AppDelegate.h"

#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/TextFocus.h"
#include "platform/coregraphics/CGWindowLevel.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shared/settings/Quorprefs.h"

#include <string>

namespace {

// The panel's frame at the start-up show, the frame a reset returns to. All zero until then, and
// for good when the agent started hidden.
NSRect _ibWindowRect{};

}  // namespace

float AppDelegate::desiredAlpha() const { return 1.0f - getKeyboardDimsPrefs(); }

void AppDelegate::observeNotifications() {
    auto* distributed = NSDistributedNotificationCenter::defaultCenter();
    auto* local = NSNotificationCenter::defaultCenter();
    distributed->addObserver(this, "resetWindowPosition:", std::string(quorprefs::kWindowResetNotification),
                             std::nullopt);
    distributed->addObserver(this, "keyboardDimsPrefChanged", std::string(quorprefs::kDimsChangedNotification),
                             std::nullopt);
    local->addObserver(this, "loginWindowActivated", std::string(quorprefs::kLoginWindowActivatedNotification),
                       nullptr);
    distributed->addObserver(this, "screensaverDidStart:", "com.apple.screensaver.didstart", std::nullopt);
    distributed->addObserver(this, "screensaverWillStop:", "com.apple.screensaver.willstop", std::nullopt);
    distributed->addObserver(this, "screensaverDidStop:", "com.apple.screensaver.didstop", std::nullopt);
    distributed->addObserver(this, "screenDidLock:", "com.apple.screenIsLocked", std::nullopt);
    distributed->addObserver(this, "screenDidUnlock:", "com.apple.screenIsUnlocked", std::nullopt);
    distributed->addObserver(this, "autoShowPrefChanged", std::string(quorprefs::kAutoShowChangedNotification),
                             std::nullopt);
    local->addObserver(this, "textFocusChanged:", std::string(TextFocusDidChangeNotification), nullptr);
}

void AppDelegate::applyStartupVisibility(bool hiddenAtStart) {
    auto panel = window.lock();
    if (!panel) return;
    if (hiddenAtStart) {
        panel->orderOut(nullptr);
        return;
    }
    std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(kStartupShowDelay * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weakSelf] {
                       auto self = weakSelf.lock();
                       auto panel = self ? self->window.lock() : nullptr;
                       if (!panel) return;
                       self->setMaximumLevel();
                       panel->orderFront(self.get());
                       _ibWindowRect = panel->frame();
                   });
    // The wait is idle time: the panel's drawing is done by the time it shows.
    panel->drawAheadOfShowing();
}

void AppDelegate::setMaximumLevel() {
    if (auto panel = window.lock()) panel->setLevel(CGWindowLevelForKey(kCGMaximumWindowLevelKey));
}

void AppDelegate::bringWindowForward() {
    cancelAutoHide();  // a rule showing the panel outweighs the text focus having left
    if (auto panel = window.lock()) panel->makeKeyAndOrderFront(nullptr);
    setMaximumLevel();
}

void AppDelegate::releaseLatchedModifiers() {
    if (keyboardController) keyboardController->postHotkeyEvent();
}

void AppDelegate::orderOutReleasingModifiers() {
    releaseLatchedModifiers();
    if (auto panel = window.lock()) panel->orderOut(nullptr);
}

void AppDelegate::toggleWindow(NSObject*) {
    auto panel = window.lock();
    if (panel && panel->isVisible())
        panel->orderOut(nullptr);
    else
        bringWindowForward();
    NSNotificationCenter::defaultCenter()->postNotificationName(
        std::string(quorprefs::kKeyboardWindowToggledNotification), nullptr);
}

void AppDelegate::_toggleWindow() {
    // Runs as the hot key's own action; the registry takes being changed from inside it.
    unregisterHotkey();
    releaseLatchedModifiers();
    toggleWindow(nullptr);
    registerHotkey();
}

void AppDelegate::screensaverDidStart(NSNotification*) {
    screensaverActive = true;
    orderOutReleasingModifiers();
}

void AppDelegate::screensaverWillStop(NSNotification*) { bringWindowForward(); }

void AppDelegate::screensaverDidStop(NSNotification*) {
    screensaverActive = false;
    bringWindowForward();
}

void AppDelegate::screenDidLock(NSNotification*) { screenLocked = true; }

void AppDelegate::screenDidUnlock(NSNotification*) {
    screenLocked = false;
    bringWindowForward();
}

void AppDelegate::loginWindowActivated() {
    auto panel = window.lock();
    if (screenLocked) {
        if (panel) panel->orderFront(nullptr);
    } else {
        if (!panel || !panel->isKeyWindow()) _toggleWindow();
        if (panel) panel->makeKeyAndOrderFront(nullptr);
    }
    setMaximumLevel();
}

void AppDelegate::keyboardDimsPrefChanged() {
    if (auto panel = window.lock()) panel->setAlphaValue(desiredAlpha());
}

void AppDelegate::resetWindowPosition(NSNotification*) {
    if (keyboardController) keyboardController->setKeyboardDisplayType(kStandardKeyboard);
    resetWindowPosition();
    bringWindowForward();
    exitApp(nullptr);
}

void AppDelegate::resetWindowPosition() {
    auto panel = window.lock();
    if (!panel) return;
    panel->setAlphaValue(desiredAlpha());
    panel->setFrame(_ibWindowRect, true, false);
    if (NSView* content = panel->contentView()) content->setNeedsDisplay(true);
}

void AppDelegate::applicationWillTerminate(NSNotification*) { releaseLatchedModifiers(); }
