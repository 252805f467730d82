#pragma once
// The agent's application controller: builds the agent at launch (settings defaults, panel,
// front-process tracker, keyboard, status item and menu, hot key, hidden-at-start query,
// observers, tablet driver watchdog), serves the status menu, and decides when the keyboard panel
// is shown or hidden. Made by the main interface description; main thread only, except that the
// hidden-at-start answers arrive on the global queue and are moved to the main queue.
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class HotKeyCenter;
class NSMenuItem;
class NSNotification;
class NSPanel;
class NSStatusItem;
class NSTask;
class NSTimer;
class QV_KeyboardViewController;

// Command-Shift-M: the M key of the ANSI layout with Command and Shift.
inline constexpr uint16_t kToggleHotKeyCode = 46;
inline constexpr uint32_t kToggleHotKeyFlags = NSCommandKeyMask | NSShiftKeyMask;  // 0x120000

// The four-line script that asks the settings application to show the pane.
inline constexpr std::string_view kOpenPaneScript =
    "tell application \"System Preferences\"\n"
    " activate\n"
    " set current pane to pane \"com.quorva.Quorva-System\"\n"
    " end tell\n";
// Seconds between the pane-opening script and the tab request.
inline constexpr double kGoToTabDelay = 0.35;
// Seconds between the launch's answer "shown at start" and the panel's first show.
inline constexpr double kStartupShowDelay = 1.0;
// Seconds the panel stays after the text focus has left text: long enough to move between two
// fields without the panel going and coming back.
inline constexpr double kAutoHideDelay = 0.5;
// Points kept between a text field and the panel moved off it.
inline constexpr double kTextFieldClearance = 8.0;

class AppDelegate : public NSObject, public NSApplicationDelegate, public NSMenuDelegate {
public:
    static void registerClass();

    // The brightness (0.0 to 1.0) of the first active display that reports one, or -1.0 when none
    // does. Failures are reported on standard output (the display list) and standard error (a
    // display's brightness).
    static float currentBrightness();

    // --- properties ------------------------------------------------------------------------------
    std::weak_ptr<NSPanel> window;  // outlet: the keyboard panel (a ZNTGhostPanel)
    bool screenLocked = false;
    bool screensaverActive = false;
    std::shared_ptr<NSMenu> statusMenu;                    // outlet
    std::shared_ptr<NSStatusItem> myStatusItem;
    std::shared_ptr<NSMenuItem> keyboardHiddenAtStartItem;  // outlet; its mark mirrors the stored flag
    std::shared_ptr<NSMenuItem> rotation0Item;              // outlets, held only
    std::shared_ptr<NSMenuItem> rotation90Item;
    std::shared_ptr<NSMenuItem> rotation180Item;
    std::shared_ptr<NSMenuItem> rotation270Item;
    std::shared_ptr<NSMenuItem> keyboardTypeStandard;  // outlets: checked while their layout shows
    std::shared_ptr<NSMenuItem> keyboardTypeFunction;
    std::shared_ptr<QV_KeyboardViewController> keyboardController;
    std::shared_ptr<HotKeyCenter> hotkeyCenter;
    // 1.0 minus the transparency setting, unclamped.
    float desiredAlpha() const;

    // --- launch and termination ----------------------------------------------------------------
    void applicationDidFinishLaunching(NSNotification* notification) override;
    // Releases every latched modifier, so the agent never leaves the system with a key held.
    void applicationWillTerminate(NSNotification* notification) override;

    // The display orientation manager's callback; the menu carries no marks for it.
    void updateMenuRotationStatus();

    // --- hot key ---------------------------------------------------------------------------------
    // Command-Shift-M, action _toggleWindow on release; the result is not looked at.
    void registerHotkey();
    void unregisterHotkey();

    // --- hidden-at-start -------------------------------------------------------------------------
    // Reads the marker on the global queue and calls the block there with the answer.
    void getKeyboardHiddenAtStartWithBlock(std::function<void(bool hidden)> block);
    // Each opening re-reads the flag and sets the mark when the answer arrives.
    void menuWillOpen(NSMenu* menu) override;
    void menuDidClose(NSMenu* menu) override;
    // Flips the mark at once; writes the flag only when the new mark and a fresh read disagree.
    void changeKeyboardHiddenAtStart(NSObject* sender);

    // --- menu actions ----------------------------------------------------------------------------
    // A checked sender changes nothing; otherwise the layout flips and the marks follow it.
    void changeKeyboardType(NSObject* sender);
    void _changeKeyboardType(long type);
    // The orientation in the sender's tag, or the next quarter turn.
    void rotateScreen(NSObject* sender);
    void rotateClockwise(NSObject* sender);
    void rotateCounterClockwise(NSObject* sender);
    // Runs the pane-opening script, then posts the tab request with the sender's tag 0.35 s later.
    void openPrefs(NSObject* sender);
    void exitApp(NSObject* sender);

    // --- visibility ------------------------------------------------------------------------------
    // Hides the visible panel, or shows it as the key window at the maximum level; then posts
    // "QVKeyboardWindowToggled". Latched modifiers stay as they are.
    void toggleWindow(NSObject* sender);
    // The hot key's toggle: re-registers the hot key around the toggle and releases the latches.
    void _toggleWindow();
    void screensaverDidStart(NSNotification* notification);
    void screensaverWillStop(NSNotification* notification);
    void screensaverDidStop(NSNotification* notification);
    void screenDidLock(NSNotification* notification);
    void screenDidUnlock(NSNotification* notification);
    void loginWindowActivated();
    void keyboardDimsPrefChanged();
    // The pane's reset: standard layout, the start-up frame and opacity, shown; then the agent quits.
    void resetWindowPosition(NSNotification* notification);
    void resetWindowPosition();
    // The panel going away without the user asking (the screen saver): the latches go first.
    void orderOutReleasingModifiers();

    // --- showing on text focus -------------------------------------------------------------------
    // Reads AutoShowOnTextFocus (at launch and at its change notification) and follows the text
    // focus while it is on.
    void autoShowPrefChanged();
    // With the setting on: an editable text field taking the focus shows the panel (never as the
    // key window) and moves it off the field when the field's frame is known; the focus leaving
    // text hides the panel kAutoHideDelay later, unless text takes the focus again first. The
    // rules above win: nothing happens while the screen saver runs, the screen is locked or the
    // login window is in front, and a pending hide ends whenever they show the panel.
    void textFocusChanged(NSNotification* notification);

    // --- settings and marker (shared with the pane) ----------------------------------------------
    void setupDefaults();
    float getFloatFromKey(std::string_view key, std::string_view appID, float fallback) const;
    float getKeyboardDimsPrefs() const;
    bool getKeyboardHiddenAtStartPrefs_deprecated();
    void touchFileForHiddenAtStart();
    void untouchFileForHiddenAtStart();
    std::optional<std::string> runCommand(const std::string& commandLine, std::function<void(NSTask*)> handler);

private:
    // Makes the panel key, orders it front and gives it the maximum level.
    void bringWindowForward();
    bool textFocusMayChangePanel() const;
    void hideAfterTextFocusLeft();
    void cancelAutoHide();
    void movePanelOffField(NSRect field);
    void setMaximumLevel();
    void releaseLatchedModifiers();
    void observeNotifications();
    // The start-up rule, applied to the launch's answer only.
    void applyStartupVisibility(bool hiddenAtStart);
    // Reads the flag; `answered` runs on the main queue. Answers that arrive after a newer read (or
    // the user's own flip of the mark) has set the mark leave the mark alone.
    void readHiddenAtStart(std::function<void(bool hidden, bool markIsCurrent)> answered);
    void setHiddenAtStartMark(bool hidden);

    bool autoShowOnTextFocus_ = false;
    std::shared_ptr<NSTimer> autoHideTimer_;  // the pending hide after the focus left text
    uint64_t hiddenAtStartReads_ = 0;      // reads started (and flips of the mark), main thread
    uint64_t hiddenAtStartMarkFrom_ = 0;   // which of them last set the mark
};
