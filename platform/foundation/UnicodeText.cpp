/*
 * Converts between UTF-8 bytes and Unicode scalar values, accepting and producing only the
 * well-formed form. Decoding takes the sequence length from the lead byte and gives up on the
 * whole text at the first bad sequence, so a caller gets no partial result. Encoding refuses the
 * values that decoding refuses, by returning an empty string.
 */
#include "platform/foundation/UnicodeText.h"

std::optional<std::u32string> unicodeScalars(std::string_view utf8) {
    std::u32string scalars;
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) return std::nullopt;
        // The mask drops the length marker: 0x7F >> 3 is 0x0F, so E2 82 AC starts at 2, becomes
        // 0x82, then 0x20AC.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by length, with slot 0 unused; C1 81 would decode to 0x41 and is refused because
        // two bytes start at 0x80.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        scalars.push_back(value);
        i += length;
    }
    return scalars;
}

std::string utf8Encoded(char32_t scalar) {
    std::string out;
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return out;
    if (scalar < 0x80) {
        out += char(scalar);
    } else if (scalar < 0x800) {
        out += char(0xC0 | (scalar >> 6));
        out += char(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += char(0xE0 | (scalar >> 12));
        out += char(0x80 | ((scalar >> 6) & 0x3F));
        out += char(0x80 | (scalar & 0x3F));
    } else {
        out += char(0xF0 | (scalar >> 18));
        out += char(0x80 | ((scalar >> 12) & 0x3F));
        out += char(0x80 | ((scalar >> 6) & 0x3F));
        out += char(0x80 | (scalar & 0x3F));
    }
    return out;
}
