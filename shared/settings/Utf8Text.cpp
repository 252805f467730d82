/*
 * Checks a command's output for valid UTF-8 and trims white space by whole code points, forwards
 * from the start and then backwards from the end.
 */
#include "shared/settings/Utf8Text.h"

#include "platform/foundation/Utf8.h"

#include <cstdint>

namespace quorprefs {

namespace {

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Where the code point that ends just before `end` starts.
size_t startOfLast(std::string_view text, size_t end) {
    // Needs end above zero, which the caller's loop ensures. For bytes 31 C2 A0 and end 3, the
    // walk passes A0 and stops at C2, index 1.
    size_t start = end - 1;
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

bool isValidUtf8(std::string_view text) { return Utf8::isValid(text); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        auto point = Utf8::decodeAt(text, begin);
        if (!point || !isWhitespaceOrNewline(point->value)) break;
        begin += point->length;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = startOfLast(text, end);
        if (start < begin) break;  // only in text that is not valid UTF-8
        auto point = Utf8::decodeAt(text, start);
        if (!point || !isWhitespaceOrNewline(point->value)) break;
        end = start;
    }
    // For "1\n" begin is 0 and end 1. The view points into the caller's bytes, which must outlive
    // it.
    return text.substr(begin, end - begin);
}

}  // namespace quorprefs
