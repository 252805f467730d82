#include "shared/settings/Utf8Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, AcceptsOnlyWellFormedUtf8) {
    struct Case {
        const char* name;
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "1\n", true},
        {"twoThreeAndFourBytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"highestCodePoint", "\xF4\x8F\xBF\xBF", true},
        {"loneContinuation", "\x80" "1", false},
        {"invalidLead", "\xFF", false},
        {"truncated", "\xE2\x82", false},
        {"overlongSlash", "\xC0\xAF", false},
        {"overlongThreeBytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyondUnicode", "\xF4\x90\x80\x80", false},
        {"continuationMissing", "\xC3" "1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorprefs::isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(Utf8Text, TrimsUnicodeWhiteSpaceAndLineEndsFromBothEnds) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"1\n", "1"},
        {" \t1\r\n\v\f", "1"},
        {"\xC2\xA0" "1" "\xE2\x80\xA8", "1"},  // no-break space, line separator
        {"\xC2\x85" "1" "\xE3\x80\x80", "1"},  // next line, ideographic space
        {"1 0", "1 0"},                        // inner space stays
        {" \n ", ""},
        {"", ""},
        {"\xC3\xA9", "\xC3\xA9"},  // a two-byte letter at the end is no white space
    };
    for (const Case& c : cases) EXPECT_EQ(quorprefs::trimWhitespaceAndNewlines(c.text), c.trimmed) << c.text;
}

}  // namespace
