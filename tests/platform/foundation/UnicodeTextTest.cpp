/*
 * Checks the conversion between UTF-8 and Unicode scalars in both directions. Decoding gives the
 * scalars of well-formed text and nullopt for anything malformed, and what the encoder writes for
 * a scalar must decode to that same scalar.
 */
#include "platform/foundation/UnicodeText.h"

#include <gtest/gtest.h>

TEST(UnicodeText, WellFormedUTF8AndNothingElseReadsAsScalars) {
    struct Case {
        const char* what;
        std::string utf8;
        std::optional<std::u32string> scalars;
    };
    // C0 AF would decode to 0x2F, a slash that fits in one byte; ED A0 80 would be U+D800, and F4
    // 90 80 80 would be 0x110000.
    const Case cases[] = {
        {"ASCII", "a;", U"a;"},
        {"two to four bytes", "é€😀", U"é€😀"},
        {"nothing", "", U""},
        {"a lone continuation byte", "\x80", std::nullopt},
        {"a missing continuation byte", "\xE2\x82", std::nullopt},
        {"an overlong slash", "\xC0\xAF", std::nullopt},
        {"an overlong three bytes", "\xE0\x80\xAF", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(unicodeScalars(c.utf8), c.scalars) << c.what;
}

TEST(UnicodeText, EachScalarEncodesAsItReads) {
    // Includes both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000.
    for (char32_t scalar : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', char32_t(0x7F), char32_t(0x80), char32_t(0x7FF),
                            char32_t(0x800), char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string utf8 = utf8Encoded(scalar);
        EXPECT_EQ(unicodeScalars(utf8), std::u32string(1, scalar)) << uint32_t(scalar);
    }
    // Neither number is a scalar: 0xD800 is the first surrogate, and 0x110000 is one past the last
    // code point.
    EXPECT_EQ(utf8Encoded(0xD800), "");
    EXPECT_EQ(utf8Encoded(0x110000), "");
}
