#pragma once
// A key of the on-screen keyboard: a button whose action is the controller's keyPressed:. It
// shows a title per latched modifier state (its title is the regular one, its alternate title
// holds the modifier titles as "shift:alt:shift+alt:cmd:fn") and tells its cell when a modifier
// title shows; a keyboard layout may give it other titles in the same form. A continuous key
// repeats at the delay and interval of the repeat settings, re-read whenever the preference pane
// announces a change; a key the controller offers alternates for at the press types at its release
// instead, and held for the repeat delay shows them (long press). Main thread only.
#include "platform/appkit/NSButton.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/RunLoop.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSNotification;
class QV_KeyboardButtonCell;
class QV_KeyboardViewController;

class QV_KeyboardButton : public NSButton {
public:
    QV_KeyboardButton() = default;
    ~QV_KeyboardButton() override;

    static void registerClass();

    // The title of each state name ("regular", "shift", "alt", "shift+alt", "cmd", "fn"); filled
    // once at load, "regular" always present.
    const std::map<std::string, std::string>& titles() const { return titles_; }
    // The modifier titles an alternate title gives, by state name: parts in order, up to the first
    // empty one, at most five.
    static std::map<std::string, std::string> modifierTitles(std::string_view alternateTitle);

    // Sets the repeat timing, builds `titles` and starts observing the modifier state and the
    // pane's repeat and delay notifications.
    void awakeFromNib() override;
    // "QVModifierKeyPressed": shows the title of the new state and sets the cell's modifierState.
    // An unrecognised state (control, other combinations) or a state with no title keeps the title
    // that shows.
    void modifierStateChanged(NSNotification* notification);
    // Reads both repeat settings afresh and sets the delay and interval again.
    void keyboardRepeatPrefChanged();

    // The repeat timing: width the delay (1 / KeyRepeatDelay), height the interval (1 / KeyRepeat),
    // in seconds; 60 and 60 while KeyRepeat is 0. The quotients are 32-bit floats.
    NSSize repeatRate() const;
    float getKeyboardKeyRepeatPrefs() const;
    float getKeyboardKeyDelayPrefs() const;
    float getFloatFromKey(std::string_view key, std::string_view appID, float fallback) const;

    // The cell as a key-button cell, or nullptr when the description gave another kind.
    QV_KeyboardButtonCell* keyboardCell() const { return modifierTitles_.cell; }
    void setCell(std::shared_ptr<NSCell> cell) override;

    // The title and alternate title the interface description gave (the US layout's).
    const std::string& interfaceTitle() const { return interfaceTitle_; }
    const std::string& interfaceAlternateTitle() const { return interfaceAlternateTitle_; }
    // Takes a title and an alternate title in the description's form (a keyboard layout's, or the
    // description's own again), rebuilds `titles` from them and shows the title of the latest
    // modifier state it recognised.
    void setTitles(std::string title, std::string alternateTitle);

    // Seconds a key is held before its alternates show: the repeat delay, 1 / KeyRepeatDelay.
    double longPressDelay() const { return longPressDelay_; }

protected:
    void trackingBegan(NSPoint point) override;
    void trackingMoved(NSPoint point, bool inside) override;
    void trackingEnded(NSPoint point, bool inside) override;
    void trackingCancelled() override;

private:
    void applyRepeatRate();
    void showTitleOfState(int32_t state);
    // Keeps the titles by state (the regular title and the alternate title's parts).
    void keepTitles(const std::string& title, std::string_view alternateTitle);
    // The target, which is the keyboard's controller for every key of its description.
    std::shared_ptr<QV_KeyboardViewController> keyboardController() const;
    void stopLongPress();

    std::map<std::string, std::string> titles_;
    std::string interfaceTitle_;
    std::string interfaceAlternateTitle_;
    double longPressDelay_ = 1.0;
    // A long press under way: the alternates offered at the press, whether they show yet.
    std::vector<std::string> alternates_;
    bool alternatesShown_ = false;
    RunLoop::TimerId longPressTimer_ = 0;
    // What a modifier change reads of the key, in one cache line of its own: a change reaches
    // every key, and the rest of the key stays untouched for most of them.
    struct alignas(64) ModifierTitles {
        // The cell as a key-button cell, kept by setCell (the one way the cell changes).
        QV_KeyboardButtonCell* cell = nullptr;
        int32_t state = 0;  // the latest recognised modifier state
        // The titles by state: the regular title first, then the modifier states in the order of
        // the alternate title's parts; nullptr where there is none. Points into titles_, and both
        // are made together (at load and when the layout retitles the key).
        std::array<const std::string*, 6> byState{};
    };
    ModifierTitles modifierTitles_;
};
