#include "shared/settings/Utf8Text.h"

#include <cstdint>
#include <optional>

namespace quorprefs {

namespace {

struct CodePoint {
    char32_t value;
    size_t length;
};

// The code point that starts at `at`, or none when the bytes there are not well-formed UTF-8.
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
    if (text.size() - at < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = uint8_t(text[at + i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return CodePoint{value, length};
}

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Where the code point that ends just before `end` starts.
size_t startOfLast(std::string_view text, size_t end) {
    size_t start = end - 1;
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        auto point = decodeAt(text, at);
        if (!point) return false;
        at += point->length;
    }
    return true;
}

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        auto point = decodeAt(text, begin);
        if (!point || !isWhitespaceOrNewline(point->value)) break;
        begin += point->length;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = startOfLast(text, end);
        if (start < begin) break;  // only in text that is not valid UTF-8
        auto point = decodeAt(text, start);
        if (!point || !isWhitespaceOrNewline(point->value)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quorprefs
