#pragma once
// The two text rules a command's output goes through: it must be valid UTF-8 to count as a string
// at all, and it is compared with white space and line ends removed from both ends.
#include <string_view>

namespace quorprefs {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// Removes the characters of the Unicode White_Space property (spaces, tabs, line and paragraph
// separators, NEL, no-break spaces, ...) from both ends of valid UTF-8 text.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

}  // namespace quorprefs
