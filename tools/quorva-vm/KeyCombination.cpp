/*
 * Turns a typed key combination into a key code and a modifier mask. The text is split at '+' and
 * lowercased; then each part but the last is looked up among the modifiers and the last among the
 * keys. An unknown name gives nullopt, never a partial result.
 */
#include "tools/quorva-vm/KeyCombination.h"

#include <cctype>
#include <map>
#include <vector>

namespace {

const std::map<std::string, uint32_t>& modifiers() {
    static const std::map<std::string, uint32_t> table = {
        {"shift", 0x20000},   {"ctrl", 0x40000},   {"control", 0x40000}, {"opt", 0x80000}, {"option", 0x80000},
        {"alt", 0x80000},     {"cmd", 0x100000},   {"command", 0x100000}, {"fn", 0x800000},
    };
    return table;
}

const std::map<std::string, uint16_t>& keys() {
    static const std::map<std::string, uint16_t> table = {
        {"a", 0},       {"s", 1},       {"d", 2},      {"f", 3},       {"h", 4},      {"g", 5},      {"z", 6},
        {"x", 7},       {"c", 8},       {"v", 9},      {"b", 11},      {"q", 12},     {"w", 13},     {"e", 14},
        {"r", 15},      {"y", 16},      {"t", 17},     {"1", 18},      {"2", 19},     {"3", 20},     {"4", 21},
        {"6", 22},      {"5", 23},      {"=", 24},     {"9", 25},      {"7", 26},     {"-", 27},     {"8", 28},
        {"0", 29},      {"]", 30},      {"o", 31},     {"u", 32},      {"[", 33},     {"i", 34},     {"p", 35},
        {"return", 36}, {"l", 37},      {"j", 38},     {"'", 39},      {"k", 40},     {";", 41},     {"\\", 42},
        {",", 43},      {"/", 44},      {"n", 45},     {"m", 46},      {".", 47},     {"tab", 48},   {"space", 49},
        {"`", 50},      {"delete", 51}, {"escape", 53}, {"esc", 53},   {"f1", 122},   {"f2", 120},   {"f3", 99},
        {"f4", 118},    {"f5", 96},     {"f6", 97},    {"f7", 98},     {"f8", 100},   {"f9", 101},   {"f10", 109},
        {"f11", 103},   {"f12", 111},   {"left", 123}, {"right", 124}, {"down", 125}, {"up", 126},
    };
    return table;
}

}  // namespace

// "Cmd+Shift+M" splits into cmd, shift and m, giving flags 0x100000 | 0x20000 = 0x120000 and key
// code 46.
std::optional<KeyCombination> parseKeyCombination(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        // A '+' separates only after some text; otherwise it joins the next part, so "+a" stays
        // one part and matches no key.
        if (c == '+' && !part.empty()) {
            parts.push_back(part);
            part.clear();
        } else {
            // The cast matters: tolower is undefined for a negative char.
            part += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // Empty text, or text ending in a separator such as "cmd+", names no key.
    if (part.empty()) return std::nullopt;
    parts.push_back(part);
    KeyCombination combination;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = modifiers().find(parts[i]);
        if (it == modifiers().end()) return std::nullopt;
        // Or-ing makes a repeated modifier or an alias of it harmless.
        combination.flags |= it->second;
    }
    auto key = keys().find(parts.back());
    if (key == keys().end()) return std::nullopt;
    combination.keyCode = key->second;
    return combination;
}
