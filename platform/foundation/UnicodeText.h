#pragma once
// UTF-8 text as Unicode scalar values and back, strictly: the platform's strings are UTF-8, and the
// calls that go character by character (typing text, a key's one-character title) read them so.
#include <optional>
#include <string>
#include <string_view>

// The scalar values of well-formed UTF-8; nullopt for anything else (stray or missing continuation
// bytes, overlong forms, surrogates, values beyond U+10FFFF).
std::optional<std::u32string> unicodeScalars(std::string_view utf8);

// The UTF-8 form of one scalar value; empty for a surrogate or a value beyond U+10FFFF.
std::string utf8Encoded(char32_t scalar);
