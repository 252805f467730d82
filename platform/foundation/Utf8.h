#pragma once
// UTF-8 as strings hold it: decoding one code point at a time, checking a whole text, encoding.
// Well-formed means no stray or missing continuation bytes, no overlong forms, no surrogates and
// nothing beyond U+10FFFF.
#include <optional>
#include <string>
#include <string_view>

namespace Utf8 {

struct CodePoint {
    char32_t value;
    size_t length;  // bytes
};

// The code point that starts at `at` (< text.size()), or none when the bytes there are not
// well-formed UTF-8.
std::optional<CodePoint> decodeAt(std::string_view text, size_t at);

bool isValid(std::string_view text);

// Appends a code point (at most U+10FFFF, no surrogate).
void append(std::string& out, char32_t codePoint);

}  // namespace Utf8
