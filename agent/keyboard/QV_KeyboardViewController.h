#pragma once
// The view controller of the on-screen keyboard: turns key button actions into HID events through
// its HID poster, keeps the modifier latches (button states and the poster's fields) in step, and
// announces every latch change with "QVModifierKeyPressed". It shows one of its two layouts
// (standard, function keys), gives the panel that layout's aspect ratio and minimum size, and
// serves the layout key and the panel's close button. Its keys show what they type under the
// desktop's keyboard layout, and held, offer their alternates. Main thread only.
#include "agent/keyboard/QV_KeyAlternates.h"
#include "platform/appkit/NSViewController.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MyHIDDevice;
class NSButton;
class NSControl;
class NSNotification;
class NSTextField;
class NSView;
class QV_KeyAlternatesPopup;
class QV_KeyboardButton;
struct ModifierKey;

// The layouts, as keyboardDisplayType holds them.
inline constexpr int32_t kStandardKeyboard = 0;
inline constexpr int32_t kFunctionKeyboard = 1;

class QV_KeyboardViewController : public NSViewController {
public:
    QV_KeyboardViewController() = default;

    static void registerClass();

    // initWithNibName:bundle:: also creates the HID poster, loads the view (layer-backed, its
    // layer not clipping sublayers) and selects the standard layout.
    bool initWithNibName(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle) override;

    // The layout shown. Setting 0 or 1 gives the panel holding the view that layout's aspect
    // ratio and minimum size and shows only its container; any other value is stored alone. The
    // panel's frame does not change.
    int32_t keyboardDisplayType() const { return keyboardDisplayType_; }
    void setKeyboardDisplayType(int32_t type);
    // Releases every latch, switches to the other layout and resizes the panel to the new aspect
    // ratio, keeping its width and top edge.
    void toggleKeyboard();
    // The layout key: asks the application's delegate to change the layout (changeKeyboardType:),
    // so the status menu's marks follow.
    void toggleKeyboard(NSObject* sender);
    // The close button: hides the panel through the application's delegate (toggleWindow:),
    // except when the agent runs for the login window ("login" among the process arguments) or
    // the login window was last in front.
    void closeButtonPressed(NSObject* sender);

    // Outlets: the panel's close button and the keyboard's title field (nothing depends on it).
    const std::shared_ptr<NSButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<NSTextField>& titleView() const { return titleView_; }

    // Outlets: the containers of the standard and the function-key layout; their direct
    // subviews are the key buttons.
    const std::shared_ptr<NSView>& standardKeyContainerView() const { return standardKeyContainerView_; }
    void setStandardKeyContainerView(std::shared_ptr<NSView> view) { standardKeyContainerView_ = std::move(view); }
    const std::shared_ptr<NSView>& functionKeyContainerView() const { return functionKeyContainerView_; }
    void setFunctionKeyContainerView(std::shared_ptr<NSView> view) { functionKeyContainerView_ = std::move(view); }

    // The HID event poster; the keys post nothing and latch nothing without one.
    const std::shared_ptr<MyHIDDevice>& hidDevice() const { return hidDevice_; }
    void setHidDevice(std::shared_ptr<MyHIDDevice> device) { hidDevice_ = std::move(device); }

    // The action of every key button (sender: the button, identified by its tag). Does nothing at
    // all while the keyboard panel is not visible.
    void keyPressed(NSObject* sender);
    // Releases every latch, caps lock included, before the hot key shows or hides the panel.
    void postHotkeyEvent();
    // True when "MinBrightnessOverride" is 0, read afresh: brightness-down may dim completely.
    bool canCompletelyDim() const;

    // Releases every latch except caps lock (after a key), or every latch.
    void unsetKeysCeptCaps();
    void unsetKeys();

    // The integer settings reader.
    uint32_t getUnsignedIntFromKey(std::string_view key, std::string_view appID, int32_t fallback) const;

    // kTISNotifySelectedKeyboardInputSourceChanged, and once at creation: every key that types a
    // character (one character for a title) takes its titles from the current keyboard layout, for
    // plain, shift, option and shift-option (command and fn: plain), or under the US layout (and
    // when the desktop names none) its description's own again. Keys with pictures, modifiers and
    // named keys keep theirs.
    void keyboardLayoutChanged(NSNotification* notification);

    // The pane's "com.quorva.quorprefs.keyboard.window.appearance", and once at creation: every
    // key of both layouts takes the theme and title scale stored now, and redraws if they changed.
    void keyboardAppearancePrefChanged();

    // Long-press alternates. What the key offers now: nothing unless "LongPressAlternates" is on,
    // the key posts a key code, its title has alternates and no latch but shift, caps lock and
    // option is on.
    std::vector<std::string> alternatesOfKey(const QV_KeyboardButton& key) const;
    // The held key's popup shows, follows the pointer (a point in the window), and goes: released
    // over an alternate, the latches except caps lock are released and the alternate is posted as
    // text; elsewhere nothing is typed.
    void showAlternates(QV_KeyboardButton& key, const std::vector<std::string>& alternates);
    void pointerMovedOverAlternates(NSPoint inWindow);
    void releaseOverAlternates(NSPoint inWindow);
    void dismissAlternates();
    // nullptr until a key first shows its alternates.
    const std::shared_ptr<QV_KeyAlternatesPopup>& alternatesPopup() const { return alternatesPopup_; }

private:
    void modifierKeyPressed(NSControl& sender, const ModifierKey& modifier);
    void postKeyCode(uint16_t keyCode);
    void postSpecialKey(uint8_t keyType);
    // The brightness floor of brightness-down: true when the screen is already too dark to dim.
    bool brightnessIsBelowFloor() const;
    bool fnIsLatched();

    // Buttons are found by tag in the whole view, both layouts included. A tag can sit in both
    // layouts: reading takes the first button in subview order, setting sets every one, so twins
    // and the hidden layout's copies always agree.
    long buttonStateForTag(long tag);
    void setButtonsWithTag(long tag, long state);
    // Every direct subview of both containers off: standard layout first, then function layout.
    void setContainerButtonsOff();
    void postModifierState();

    // The panel's new frame after a layout switch.
    void resizeWindowToAspectRatio();

    int32_t keyboardDisplayType_ = kStandardKeyboard;
    std::shared_ptr<NSView> standardKeyContainerView_;
    std::shared_ptr<NSView> functionKeyContainerView_;
    std::shared_ptr<NSButton> closeButton_;
    std::shared_ptr<NSTextField> titleView_;
    std::shared_ptr<MyHIDDevice> hidDevice_;
    // The user information of "QVModifierKeyPressed", kept between posts; and whether one of them
    // is being delivered.
    Value::Dictionary modifierStateInfo_;
    bool postingModifierState_ = false;
    QV_KeyAlternates keyAlternates_;
    std::shared_ptr<QV_KeyAlternatesPopup> alternatesPopup_;
};
