/*
 * Turns a key code and modifier state into text by table lookup. Each layout is a constant array
 * of keys with up to four levels; a lookup by name wraps the matching table in a TableLayout,
 * whose characters() picks the level from the modifiers and falls back when the key lacks it. The
 * tables have static storage, so the views and references into them stay valid for the whole run.
 */
#include "platform/virtual/VirtualKeyboardLayouts.h"

#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/UnicodeText.h"

#include <array>
#include <span>

namespace {

// What one key types: plain, shift, option, shift-option; empty where the key has no such level.
struct KeyLevels {
    uint16_t keyCode;
    // The index is 1 for shift plus 2 for option, so the order of the four strings matters to
    // characters(). Levels left out of an initialiser are empty views, as options 2 and 3 are
    // throughout the US table.
    std::array<std::string_view, 4> levels;
};

// The character keys by virtual key code, in rows: the number row, then the three letter rows, then
// the space bar.
constexpr KeyLevels kUS[] = {
    {50, {"`", "~"}},   {18, {"1", "!"}},  {19, {"2", "@"}},  {20, {"3", "#"}},  {21, {"4", "$"}},  {23, {"5", "%"}},
    {22, {"6", "^"}},   {26, {"7", "&"}},  {28, {"8", "*"}},  {25, {"9", "("}},  {29, {"0", ")"}},  {27, {"-", "_"}},
    {24, {"=", "+"}},
    {12, {"q", "Q"}},   {13, {"w", "W"}},  {14, {"e", "E"}},  {15, {"r", "R"}},  {17, {"t", "T"}},  {16, {"y", "Y"}},
    {32, {"u", "U"}},   {34, {"i", "I"}},  {31, {"o", "O"}},  {35, {"p", "P"}},  {33, {"[", "{"}},  {30, {"]", "}"}},
    {42, {"\\", "|"}},
    {0, {"a", "A"}},    {1, {"s", "S"}},   {2, {"d", "D"}},   {3, {"f", "F"}},   {5, {"g", "G"}},   {4, {"h", "H"}},
    {38, {"j", "J"}},   {40, {"k", "K"}},  {37, {"l", "L"}},  {41, {";", ":"}},  {39, {"'", "\""}},
    {6, {"z", "Z"}},    {7, {"x", "X"}},   {8, {"c", "C"}},   {9, {"v", "V"}},   {11, {"b", "B"}},  {45, {"n", "N"}},
    {46, {"m", "M"}},   {43, {",", "<"}},  {47, {".", ">"}},  {44, {"/", "?"}},
    {49, {" "}},
};

// Codes name the physical key, not its letter: code 16 types y in the US table and z here, and
// code 6 the reverse. The strings are UTF-8, so one character may take several bytes.
constexpr KeyLevels kGerman[] = {
    {50, {"^", "°", "′", "″"}},  {18, {"1", "!", "¹", "¡"}},  {19, {"2", "\"", "²", "⅛"}}, {20, {"3", "§", "³", "£"}},
    {21, {"4", "$", "¼", "¤"}},  {23, {"5", "%", "½", "⅜"}},  {22, {"6", "&", "¬", "⅝"}},  {26, {"7", "/", "{", "⅞"}},
    {28, {"8", "(", "[", "™"}},  {25, {"9", ")", "]", "±"}},  {29, {"0", "=", "}", "°"}},  {27, {"ß", "?", "\\", "¿"}},
    {24, {"´", "`", "¸", "˛"}},
    {12, {"q", "Q", "@", "Ω"}},  {13, {"w", "W", "ſ", "§"}},  {14, {"e", "E", "€", "€"}},  {15, {"r", "R", "¶", "®"}},
    {17, {"t", "T", "ŧ", "Ŧ"}},  {16, {"z", "Z", "←", "¥"}},  {32, {"u", "U", "↓", "↑"}},  {34, {"i", "I", "→", "ı"}},
    {31, {"o", "O", "ø", "Ø"}},  {35, {"p", "P", "þ", "Þ"}},  {33, {"ü", "Ü", "¨", "˚"}},  {30, {"+", "*", "~", "¯"}},
    {42, {"#", "'", "’", "˘"}},
    {0, {"a", "A", "æ", "Æ"}},   {1, {"s", "S", "ſ", "ẞ"}},   {2, {"d", "D", "ð", "Ð"}},   {3, {"f", "F", "đ", "ª"}},
    {5, {"g", "G", "ŋ", "Ŋ"}},   {4, {"h", "H", "ħ", "Ħ"}},   {38, {"j", "J", "◌̣", "˙"}},  {40, {"k", "K", "ĸ", "&"}},
    {37, {"l", "L", "ł", "Ł"}},  {41, {"ö", "Ö", "˝", "◌̣"}},  {39, {"ä", "Ä", "^", "ˇ"}},
    {6, {"y", "Y", "»", "›"}},   {7, {"x", "X", "«", "‹"}},   {8, {"c", "C", "¢", "©"}},   {9, {"v", "V", "„", "‚"}},
    {11, {"b", "B", "“", "‘"}},  {45, {"n", "N", "”", "’"}},  {46, {"m", "M", "µ", "º"}},  {43, {",", ";", "·", "×"}},
    {47, {".", ":", "…", "÷"}},  {44, {"-", "_", "–", "—"}},
    {49, {" "}},
};

// The digits are on the shift level here, so code 18 types & plain and 1 with shift.
constexpr KeyLevels kFrench[] = {
    {50, {"²", "~", "¬", "¬"}},  {18, {"&", "1", "¹", "¡"}},  {19, {"é", "2", "~", "⅛"}},  {20, {"\"", "3", "#", "£"}},
    {21, {"'", "4", "{", "$"}},  {23, {"(", "5", "[", "⅜"}},  {22, {"-", "6", "|", "⅝"}},  {26, {"è", "7", "`", "⅞"}},
    {28, {"_", "8", "\\", "™"}}, {25, {"ç", "9", "^", "±"}},  {29, {"à", "0", "@", "°"}},  {27, {")", "°", "]", "¿"}},
    {24, {"=", "+", "}", "˛"}},
    {12, {"a", "A", "æ", "Æ"}},  {13, {"z", "Z", "«", "<"}},  {14, {"e", "E", "€", "¢"}},  {15, {"r", "R", "¶", "®"}},
    {17, {"t", "T", "ŧ", "Ŧ"}},  {16, {"y", "Y", "←", "¥"}},  {32, {"u", "U", "↓", "↑"}},  {34, {"i", "I", "→", "ı"}},
    {31, {"o", "O", "ø", "Ø"}},  {35, {"p", "P", "þ", "Þ"}},  {33, {"^", "¨", "¨", "˚"}},  {30, {"$", "£", "¤", "¯"}},
    {42, {"*", "µ", "`", "˘"}},
    {0, {"q", "Q", "@", "Ω"}},   {1, {"s", "S", "ß", "ẞ"}},   {2, {"d", "D", "ð", "Ð"}},   {3, {"f", "F", "đ", "ª"}},
    {5, {"g", "G", "ŋ", "Ŋ"}},   {4, {"h", "H", "ħ", "Ħ"}},   {38, {"j", "J", "◌̉", "◌̛"}},  {40, {"k", "K", "ĸ", "&"}},
    {37, {"l", "L", "ł", "Ł"}},  {41, {"m", "M", "µ", "º"}},  {39, {"ù", "%", "^", "ˇ"}},
    {6, {"w", "W", "ł", "Ł"}},   {7, {"x", "X", "»", ">"}},   {8, {"c", "C", "¢", "©"}},   {9, {"v", "V", "„", "‚"}},
    {11, {"b", "B", "“", "‘"}},  {45, {"n", "N", "”", "’"}},  {46, {",", "?", "´", "˝"}},  {43, {";", ".", "•", "×"}},
    {47, {":", "/", "·", "÷"}},  {44, {"!", "§", "◌̣", "˙"}},
    {49, {" "}},
};

// The name is the key that lookups and the machine's state use; the localized name is for display.
// The span only refers to the key array, which must outlive it.
struct LayoutTable {
    std::string_view name;
    std::string_view localizedName;
    std::span<const KeyLevels> keys;
};

constexpr LayoutTable kLayouts[] = {
    {"us", "English (US)", kUS},
    {"de", "German", kGerman},
    {"fr", "French", kFrench},
};

// A lowercase Latin letter whose capital the shift level holds: what caps lock capitalises.
bool isLetterKey(const KeyLevels& key) {
    // Both levels must be exactly one scalar; an empty shift level, as on the space bar, therefore
    // makes the key no letter.
    auto plain = unicodeScalars(key.levels[0]), shifted = unicodeScalars(key.levels[1]);
    if (!plain || !shifted || plain->size() != 1 || shifted->size() != 1) return false;
    char32_t p = plain->front(), s = shifted->front();
    // Covers a to z and the Latin-1 small letters, without the division sign at 0xF7. In both
    // ranges the capital is 0x20 lower: ü is 0xFC and Ü is 0xDC. The French key with é and 2 fails
    // this test, since É would be 0xC9, so caps lock leaves its é alone.
    bool lowercase = (p >= U'a' && p <= U'z') || (p >= 0xE0 && p <= 0xFE && p != 0xF7);
    return lowercase && s == p - 0x20;
}

class TableLayout final : public UCKeyboardLayout {
public:
    // Holds a reference, so the table passed in must outlive the layout; named() passes entries of
    // kLayouts.
    explicit TableLayout(const LayoutTable& table) : table_(table) {}

    std::string characters(uint16_t virtualKeyCode, uint32_t modifierKeyState) const override {
        for (const KeyLevels& key : table_.keys) {
            if (key.keyCode != virtualKeyCode) continue;
            // The modifier state uses the convention of UCKeyTranslate, the Carbon event modifiers
            // shifted right by 8, so the masks are shifted the same way. Modifiers other than
            // shift, caps lock and option have no effect.
            bool shift = modifierKeyState & (shiftKey >> 8);
            // Caps lock only turns shift on, so the two together still type a capital and do not
            // cancel out.
            if ((modifierKeyState & (alphaLock >> 8)) && isLetterKey(key)) shift = true;
            // Shift and option on code 12 of the German table give 1 + 2 = 3, which is Ω.
            size_t level = (shift ? 1 : 0) + ((modifierKeyState & (optionKey >> 8)) ? 2 : 0);
            // A level the key lacks types as without its modifier, as on a key of fewer levels.
            if (key.levels[level].empty() && level >= 2) level -= 2;
            // Runs after the option fallback, so both can apply: shift-option on the US space bar
            // goes from 3 to 1 and then to 0, a space, while on the US a key it stops at 1, A.
            if (key.levels[level].empty() && level == 1) level = 0;
            return std::string(key.levels[level]);
        }
        // A key code outside the table types nothing.
        return {};
    }

private:
    const LayoutTable& table_;
};

// The match is exact and case-sensitive. The loop variable is a reference, so the returned pointer
// is to the static entry and not to a local copy.
const LayoutTable* table(std::string_view name) {
    for (const auto& layout : kLayouts)
        if (layout.name == name) return &layout;
    return nullptr;
}

}  // namespace

// Each successful call makes a new layout object over the same table. The null for an unknown name
// is what VirtualDesktop::setKeyboardLayout() tests to reject it.
std::shared_ptr<const UCKeyboardLayout> VirtualKeyboardLayouts::named(std::string_view name) {
    const LayoutTable* found = table(name);
    return found ? std::make_shared<const TableLayout>(*found) : nullptr;
}

std::string VirtualKeyboardLayouts::localizedName(std::string_view name) {
    const LayoutTable* found = table(name);
    // An unknown name gives an empty string.
    return found ? std::string(found->localizedName) : std::string();
}

std::vector<std::string> VirtualKeyboardLayouts::names() {
    std::vector<std::string> out;
    // Names come in table order, and each one is accepted by named().
    for (const auto& layout : kLayouts) out.emplace_back(layout.name);
    return out;
}
