#pragma once
// A key of the on-screen keyboard: a button whose action is the controller's keyPressed:. It
// shows a title per latched modifier state (its title is the regular one, its alternate title
// holds the modifier titles as "shift:alt:shift+alt:cmd:fn") and tells its cell when a modifier
// title shows; a continuous key repeats at the delay and interval of the repeat settings, re-read
// whenever the preference pane announces a change. Main thread only.
#include "platform/appkit/NSButton.h"
#include "platform/foundation/NSGeometry.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

class NSNotification;
class QV_KeyboardButtonCell;

class QV_KeyboardButton : public NSButton {
public:
    QV_KeyboardButton() = default;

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
    QV_KeyboardButtonCell* keyboardCell() const;

private:
    void applyRepeatRate();

    std::map<std::string, std::string> titles_;
    // The same titles by state: the regular title first, then the modifier states in the order of
    // the alternate title's parts; nullptr where there is none. Points into titles_, and both are
    // made together, once, at load: a modifier change reaches every key and looks up only here.
    std::array<const std::string*, 6> titleByState_{};
};
