/*
 * Decodes, checks and encodes UTF-8 one code point at a time. The validity check skips leading
 * ASCII in blocks, then repeats the single-point decoder, moving on by the length it reports, so
 * both apply the same rules. Encoding does no checking of its own: callers must pass a value that
 * the decoder would accept.
 */
#include "platform/foundation/Utf8.h"

#include <cstdint>
#include <cstring>

namespace Utf8 {

std::optional<CodePoint> decodeAt(std::string_view text, size_t at) {
    const auto lead = uint8_t(text[at]);
    if (lead < 0x80) return CodePoint{lead, 1};
    size_t length;
    char32_t value;
    char32_t smallest;  // below it the form is overlong
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // Subtracting keeps the test free of overflow, given that `at` lies inside the text.
    if (text.size() - at < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = uint8_t(text[at + i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return CodePoint{value, length};
}

bool isValid(std::string_view text) {
    size_t at = 0;
    // Text is plain ASCII nearly always: that part is passed over eight bytes at a time.
    for (uint64_t word = 0; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, 8);
        // A set top bit means a byte that is not ASCII. `at` stays at the start of this block,
        // which is a character boundary because everything before it was ASCII, so decoding can
        // resume there.
        if (word & 0x8080808080808080ull) break;
    }
    while (at < text.size()) {
        auto point = decodeAt(text, at);
        if (!point) return false;
        at += point->length;
    }
    return true;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace Utf8
