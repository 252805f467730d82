#pragma once
// Where the text input source calls land: the keyboard layout the desktop types with now, what its
// keys type, and a report when it changes. The front (TextInputSources.h) keeps the notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One keyboard layout's data (the stand-in of an input source's key layout resource): what each
// key types at a modifier state. Immutable once made; read from any thread.
class UCKeyboardLayout {
public:
    virtual ~UCKeyboardLayout() = default;

    // The characters (UTF-8) the key at the virtual key code types with the modifier key state
    // (TextInputSources.h: shift, option, caps lock); empty when it types none. A dead key gives
    // its accent as a character of its own; a level the key lacks types what the level below does.
    virtual std::string characters(uint16_t virtualKeyCode, uint32_t modifierKeyState) const = 0;
};

struct KeyboardLayoutDescription {
    std::string identifier;     // the desktop's name of the layout: "us", "de", "de(nodeadkeys)"
    std::string localizedName;  // "English (US)", "German"
    std::shared_ptr<const UCKeyboardLayout> layout;
};

class TextInputBackend {
public:
    virtual ~TextInputBackend() = default;

    // The implementation the fronts use: a stand-in installed by a test, else the chosen backend's.
    static TextInputBackend& current();
    static void install(TextInputBackend* backend);  // nullptr: back to the chosen backend's

    virtual KeyboardLayoutDescription currentKeyboardLayout() = 0;
    // Called on the main thread after the current layout changed: another layout, or the same
    // name with keys that type otherwise.
    using LayoutChanged = std::function<void()>;
    virtual void setKeyboardLayoutChangedHandler(LayoutChanged handler) = 0;
};
