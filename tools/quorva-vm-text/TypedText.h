#pragma once
// The text that key presses and typed text make on the machine's keyboard layout, as an editor
// whose insertion point stays at the end shows it: a key types what the layout gives it with shift
// and caps lock (UCKeyTranslate; a dead key its accent), delete removes the last character, return
// starts a new line and tab inserts a tab; text posted as characters is inserted as it is. Chords
// with command, control or option are commands, and type nothing; so do keys without a character
// (arrows, escape, function keys).
#include <cstddef>
#include <cstdint>
#include <string>

class UCKeyboardLayout;

class TypedText {
public:
    // Longer text loses its beginning, so a machine that is typed on for days stays small.
    static constexpr size_t kMaximumLength = 10000;

    // One key down, auto-repeats included, with the modifier flags it was posted with.
    // True when the text changed.
    bool keyDown(uint16_t keyCode, uint32_t flags, const UCKeyboardLayout& layout);
    bool insert(const std::string& characters);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
