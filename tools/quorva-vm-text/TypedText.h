#pragma once
// The text that key presses type on the virtual keyboard's US layout, as an editor whose insertion
// point stays at the end shows it: shift gives a key's shifted character, caps lock the capital of a
// letter, delete removes the last character, return starts a new line and tab inserts a tab.
// Chords with command, control or option are commands or characters of a layer not modelled here,
// and type nothing; so do keys without a character (arrows, escape, function keys).
#include <cstddef>
#include <cstdint>
#include <string>

class TypedText {
public:
    // Longer text loses its beginning, so a machine that is typed on for days stays small.
    static constexpr size_t kMaximumLength = 10000;

    // One key down, auto-repeats included, with the modifier flags it was posted with.
    // True when the text changed.
    bool keyDown(uint16_t keyCode, uint32_t flags);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
