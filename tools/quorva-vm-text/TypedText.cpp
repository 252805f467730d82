/*
 * Applies one key press at a time to the end of a string. A press is first checked for chord
 * modifiers, then for delete, and is otherwise looked up in the layout table. The result tells the
 * caller whether the text changed and needs showing again.
 */
#include "tools/quorva-vm-text/TypedText.h"

#include "platform/iokit/IOHIDSystem.h"

#include <map>
#include <optional>
#include <utility>

namespace {

constexpr uint16_t kDeleteKeyCode = 51;

// The US layout: each virtual key code of a character key with its plain and shifted character.
std::optional<std::pair<char, char>> usCharacters(uint16_t keyCode) {
    static const std::map<uint16_t, std::pair<char, char>> keys = {
        {0, {'a', 'A'}},   {1, {'s', 'S'}},    {2, {'d', 'D'}},    {3, {'f', 'F'}},   {4, {'h', 'H'}},
        {5, {'g', 'G'}},   {6, {'z', 'Z'}},    {7, {'x', 'X'}},    {8, {'c', 'C'}},   {9, {'v', 'V'}},
        {11, {'b', 'B'}},  {12, {'q', 'Q'}},   {13, {'w', 'W'}},   {14, {'e', 'E'}},  {15, {'r', 'R'}},
        {16, {'y', 'Y'}},  {17, {'t', 'T'}},   {18, {'1', '!'}},   {19, {'2', '@'}},  {20, {'3', '#'}},
        {21, {'4', '$'}},  {22, {'6', '^'}},   {23, {'5', '%'}},   {24, {'=', '+'}},  {25, {'9', '('}},
        {26, {'7', '&'}},  {27, {'-', '_'}},   {28, {'8', '*'}},   {29, {'0', ')'}},  {30, {']', '}'}},
        {31, {'o', 'O'}},  {32, {'u', 'U'}},   {33, {'[', '{'}},   {34, {'i', 'I'}},  {35, {'p', 'P'}},
        {36, {'\n', '\n'}}, {37, {'l', 'L'}},  {38, {'j', 'J'}},   {39, {'\'', '"'}}, {40, {'k', 'K'}},
        {41, {';', ':'}},  {42, {'\\', '|'}}, {43, {',', '<'}},   {44, {'/', '?'}},  {45, {'n', 'N'}},
        {46, {'m', 'M'}},  {47, {'.', '>'}},   {48, {'\t', '\t'}}, {49, {' ', ' '}},  {50, {'`', '~'}},
    };
    // Codes absent from the table, such as 10, have no character and type nothing.
    auto it = keys.find(keyCode);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool TypedText::keyDown(uint16_t keyCode, uint32_t flags) {
    if (flags & (NX_COMMANDMASK | NX_CONTROLMASK | NX_ALTERNATEMASK)) return false;
    if (keyCode == kDeleteKeyCode) {
        // Nothing to delete counts as no change.
        if (text_.empty()) return false;
        text_.pop_back();  // every character of the layout is one byte
        return true;
    }
    auto characters = usCharacters(keyCode);
    if (!characters) return false;
    auto [plain, shifted] = *characters;
    // Shift applies to every key, caps lock only to letters: with caps lock alone, a gives A but 1
    // stays 1. Both together still give A, since neither cancels the other.
    bool capital = (flags & NX_SHIFTMASK) || ((flags & NX_ALPHASHIFTMASK) && isLetter(plain));
    text_ += capital ? shifted : plain;
    // Trims from the front: at 10001 characters the oldest one goes.
    if (text_.size() > kMaximumLength) text_.erase(0, text_.size() - kMaximumLength);
    return true;
}
