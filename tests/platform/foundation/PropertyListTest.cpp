// Property lists as other programs write them: what survives a round trip in each format, what a
// format refuses at the write, and damaged input of both kinds.
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using PropertyList::Format;
using namespace std::string_literals;

// A binary property list made of the given objects (object 0 at the top unless said), with
// one-byte references and offsets, so that a test writes exactly the bytes it means.
std::string binaryPlist(const std::vector<std::string>& objects, uint64_t top = 0) {
    // The layout is header, objects, offset table, trailer. Offsets count from the start of the
    // file, so object 0 is at 8, just after the header.
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    size_t tableAt = out.size();
    // One byte per offset means that the table must start no later than 255. The largest list
    // here, the 41 objects of the doubling case, puts it at 8 + 40 * 3 + 2 = 130.
    for (size_t offset : offsets) out += char(offset);
    // The object count, top object and table offset are eight-byte big-endian fields ending at
    // bytes 15, 23 and 31. Writing just the last byte of each is enough while the values stay
    // below 256.
    std::string trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = char(objects.size());
    trailer[23] = char(top);
    trailer[31] = char(tableAt);
    return out + trailer;
}

// Depth counts the arrays alone; the plist element around them is not included.
std::string nestedArrays(int depth) {
    std::string xml = "<plist>";
    for (int i = 0; i < depth; ++i) xml += "<array>";
    for (int i = 0; i < depth; ++i) xml += "</array>";
    return xml + "</plist>";
}

// The body goes in as given, with no escaping, which lets the damaged cases place raw bytes and
// broken markup inside a dictionary.
std::string xmlDict(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>"; }

}  // namespace

TEST(PropertyList, EveryValueComesBackExactlyInBothFormats) {
    // Many of these sit at a limit: the ends of the signed and unsigned 64-bit ranges, and the
    // first second of year 1 and last second of year 9999, counted from 2001-01-01. The
    // 300-character string is too long for the four-bit length in a binary marker and needs a
    // separate length.
    Value::Dictionary everything{
        {"string", "é☃ and 𝄞 beyond the basic plane"},
        {"long string", std::string(300, 'x')},
        {"negative", INT64_MIN},
        {"largest signed", INT64_MAX},
        {"largest unsigned", static_cast<unsigned long long>(UINT64_MAX)},
        {"two to the 63", static_cast<unsigned long long>(uint64_t(1) << 63)},
        {"real", 0.1},
        {"infinity", -std::numeric_limits<double>::infinity()},
        {"boolean", false},
        {"year 1", Value::Date{-63113904000.0}},
        {"year 9999", Value::Date{252423993599.0}},
        {"data", Value::Data{0, 1, 0xff}},
        {"uid", Value::Uid{3}},
        {"empty", Value::Array{}},
        {"nested", Value::Dictionary{{"l", Value::Array{1, 2.5, true, Value::Dictionary{}}}}},
        {"with <markup> & a\r\ncarriage return", "\t<&>\r\n"},
    };
    for (auto format : {Format::XML, Format::Binary}) {
        std::string error;
        auto bytes = PropertyList::serialize(Value(everything), format, &error);
        ASSERT_TRUE(bytes) << error;
        // Starts as the wrong format, so the check below passes only if parse really wrote the one
        // it detected.
        Format found = format == Format::XML ? Format::Binary : Format::XML;
        auto parsed = PropertyList::parse(*bytes, &error, &found);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(*parsed, Value(everything)) << parsed->description();
        EXPECT_EQ(found, format);
        // The kind must survive as well as the number: 2^64 - 1 fits no signed integer, while 2^63
        // - 1 does and must still read as one.
        EXPECT_TRUE(parsed->find("largest unsigned")->isUnsigned());
        EXPECT_TRUE(parsed->find("largest signed")->isInteger());
    }
}

TEST(PropertyList, XMLRefusesAtTheWriteWhatOnlyBinaryHolds) {
    // Each value must fail as XML with xmlReason in the error, then come back unchanged through
    // binary.
    struct Case {
        const char* name;
        Value value;
        const char* xmlReason;  // binary holds the value
    };
    // The s suffix keeps the characters after an embedded NUL; a plain literal would be cut there.
    // The two dates lie one second outside the range that the round trip above accepts:
    // 252423993599 is still year 9999, 252423993600 is year 10000.
    const Case cases[] = {
        {"NUL in a string", Value::Dictionary{{"s", "a\0b"s}}, "U+0000"},
        {"NUL in a key", Value::Dictionary{{"k\0ey"s, 1}}, "a key with the character U+0000"},
        {"control character", Value::Dictionary{{"s", "a\x01" "b"}}, "a string with the character U+0001"},
        {"year 10000", Value::Date{252423993600.0}, "years 1 to 9999"},
        {"before year 1", Value::Date{-63113904001.0}, "years 1 to 9999"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::serialize(c.value, Format::XML, &error)) << c.name;
        EXPECT_NE(error.find(c.xmlReason), std::string::npos) << c.name << ": " << error;
        auto binary = PropertyList::serialize(c.value, Format::Binary);
        ASSERT_TRUE(binary) << c.name;
        EXPECT_EQ(PropertyList::parse(*binary), c.value) << c.name;
    }
    // The byte 0xFF occurs nowhere in valid UTF-8, and here binary is no way out: both formats
    // refuse the string.
    for (auto format : {Format::XML, Format::Binary}) {
        std::string error;
        EXPECT_FALSE(PropertyList::serialize(Value("\xff"), format, &error));
        EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
    }
}

TEST(PropertyList, ReadsXMLAsOtherWritersMakeIt) {
    struct Case {
        const char* name;
        std::string xml;
        Value expected;
    };
    // Some results are not obvious from the input. XML turns CR LF and a lone CR into LF, but a CR
    // written as &#13; stays. 0x1F reads as 31, and 1e999 overflows to infinity. A dictionary
    // whose one key is CF$UID becomes a Uid. Dates count seconds from 2001-01-01, so half a second
    // after the start of 1900-06-01 is -3174249600 + 0.5 = -3174249599.5.
    const Case cases[] = {
        {"entities and references", xmlDict("<key>&lt;k&gt;</key><string>&amp;&quot;&apos;&#233;&#x2603;</string>"),
         Value::Dictionary{{"<k>", "&\"'é☃"}}},
        {"CDATA and comments", xmlDict("<key>k</key><!-- c --><string>a<![CDATA[<b>]]><!-- d -->c</string>"),
         Value::Dictionary{{"k", "a<b>c"}}},
        {"line ends as XML reads them", xmlDict("<key>k</key><string>a\r\nb\rc&#13;</string>"),
         Value::Dictionary{{"k", "a\nb\nc\r"}}},
        {"byte-order mark, document type with a subset",
         "\xEF\xBB\xBF<?xml version='1.0'?>\n<!DOCTYPE plist [ <!ENTITY x \"y\"> ]>\n<plist version='1.0'><true/></plist>",
         Value(true)},
        {"no plist element", "<array><integer>0x1F</integer><integer>-9223372036854775808</integer></array>",
         Value::Array{31, INT64_MIN}},
        {"reals of every spelling", "<array><real>+infinity</real><real>-inf</real><real>1e999</real><real> 2.5 </real></array>",
         Value::Array{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity(), 2.5}},
        {"a UID as a dictionary", xmlDict("<key>CF$UID</key><integer>7</integer>"), Value::Uid{7}},
        {"empty elements", xmlDict("<key>s</key><string/><key>a</key><array/><key>d</key><dict/><key>b</key><data/>"),
         Value::Dictionary{{"s", ""}, {"a", Value::Array{}}, {"d", Value::Dictionary{}}, {"b", Value::Data{}}}},
        {"dates with and without a fraction", "<array><date>2001-01-01T00:00:00Z</date><date>1900-06-01T00:00:00.5Z</date></array>",
         Value::Array{Value::Date{0}, Value::Date{-3174249599.5}}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto parsed = PropertyList::parse(c.xml, &error);
        ASSERT_TRUE(parsed) << c.name << ": " << error;
        EXPECT_EQ(*parsed, c.expected) << c.name << ": " << parsed->description();
    }
}

TEST(PropertyList, ParseKeepingBuildsOnlyTheEntriesItIsAskedFor) {
    // "keep" appears at the top, inside a kept array's dictionary and under a dropped entry, to
    // show at which depths the filter applies.
    const std::string xml = xmlDict(
        "<key>keep</key><array><dict><key>keep</key><string>a</string><key>drop</key><string>b</string></dict>"
        "<string>c</string></array>"
        "<key>drop</key><dict><key>keep</key><string>under a dropped entry</string></dict>"
        "<key>gone</key><dict><key>CF$UID</key><integer>7</integer></dict>");
    auto parsed = PropertyList::parseKeeping(xml, [](std::string_view key) { return key == "keep"; });
    ASSERT_TRUE(parsed);
    // The filter works at every dictionary level, so "drop" inside the array goes too. Array
    // elements have no key and stay with their array, as "c" does. A wanted key under a dropped
    // entry is lost with it.
    EXPECT_EQ(*parsed, Value(Value::Dictionary{{"keep", Value::Array{Value::Dictionary{{"keep", "a"}}, "c"}}}))
        << parsed->description();
}

TEST(PropertyList, DamagedXMLIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string xml;
        const char* reason;
    };
    // The integer cases step just past each end: 18446744073709551616 is one more than the largest
    // unsigned value, and -9223372036854775809 one less than the smallest signed one. In the last
    // case 61 ordinary characters precede the bad one, so checking only the start of a text would
    // miss it.
    const Case cases[] = {
        {"raw NUL in a string", xmlDict("<key>S</key><string>a\0b</string>"s), "U+0000 is not allowed"},
        {"NUL as a reference", xmlDict("<key>S</key><string>a&#0;b</string>"), "&#0;"},
        {"control character as a reference", xmlDict("<key>S</key><string>&#1;</string>"), "&#1;"},
        {"not UTF-8", xmlDict("<key>S</key><string>\xC3\x28</string>"), "not UTF-8"},
        {"integer beyond 64 bits", xmlDict("<key>I</key><integer>99999999999999999999999</integer>"), "beyond 64 bits"},
        {"2^64", xmlDict("<key>I</key><integer>18446744073709551616</integer>"), "beyond 64 bits"},
        {"below -2^63", xmlDict("<key>I</key><integer>-9223372036854775809</integer>"), "beyond 64 bits"},
        {"not an integer", xmlDict("<key>I</key><integer>12abc</integer>"), "bad <integer>"},
        {"unknown element", xmlDict("<key>X</key><set/>"), "unknown element <set>"},
        {"unterminated", "<plist><dict><key>x</key>", "unexpected end"},
        {"key without a value", xmlDict("<key>x</key>"), "a value is missing"},
        {"content after the list", "<plist><true/></plist><false/>", "content after"},
        {"mismatched end", "<plist><array></dict></plist>", "expected </array>"},
        {"bad date", xmlDict("<key>D</key><date>2001-02-30T00:00:00Z</date>"), "bad <date>"},
        {"bad base64", xmlDict("<key>D</key><data>A*==</data>"), "bad base64"},
        {"unknown entity", xmlDict("<key>E</key><string>&nbsp;</string>"), "unknown entity"},
        {"nested too deeply", nestedArrays(5000), "nested too deeply"},
        {"a control character deep in plain text", xmlDict("<key>S</key><string>" + std::string(61, 'a') + "\x1f</string>"),
         "U+001F is not allowed"},
    };
    // A reader that keeps nothing refuses the same bytes for the same reasons.
    const auto keepNothing = [](std::string_view) { return false; };
    for (const Case& c : cases) {
        std::string error, keepingError;
        EXPECT_FALSE(PropertyList::parse(c.xml, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(PropertyList::parseKeeping(c.xml, keepNothing, &keepingError)) << c.name;
        // Equal messages show that dropped entries are still checked in full and are not skipped
        // over.
        EXPECT_EQ(keepingError, error) << c.name;
    }
    // The limit itself is allowed: exactly kMaxDepth nested arrays still parse.
    EXPECT_TRUE(PropertyList::parse(nestedArrays(PropertyList::kMaxDepth)));
}

TEST(PropertyList, DamagedBinaryIsRefusedWithAReason) {
    // 40 arrays, each holding the next one twice: 2^40 values once expanded.
    std::vector<std::string> doubling;
    // 0xA2 marks an array of two, followed by two references. Object 0 is A2 01 01 and object 39
    // is A2 28 28, both naming object 40, so each level doubles the count while the file stays
    // near 200 bytes.
    for (int i = 0; i < 40; ++i) doubling.push_back("\xA2"s + char(i + 1) + char(i + 1));
    // Object 40, the end of the chain: a one-byte integer 0.
    doubling.push_back("\x10\x00"s);
    // D1 is a dictionary of one pair whose key is object 1 and value object 2; 51 is an ASCII
    // string of one character; 10 is a one-byte integer. Together they read as {"k": 7}.
    const std::string valid = binaryPlist({"\xD1\x01\x02"s, "\x51k"s, "\x10\x07"s});
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The bytes break one rule at a time. A1 05 refers to object 5 in a list of one, and A1 00
    // refers to itself. 14 starts a 16-byte integer, here 2^64. 61 D8 00 is a UTF-16 string
    // holding half a surrogate pair. 5F 10 7F announces 127 characters, but the object has three.
    const Case cases[] = {
        {"truncated", valid.substr(0, valid.size() - 1), "bad trailer"},
        {"only a header", "bplist00", "no bplist00 header"},
        {"top object beyond the count", binaryPlist({"\x09"s}, 1), "bad trailer"},
        {"reference to no object", binaryPlist({"\xA1\x05"s}), "a reference to no object"},
        {"array that holds itself", binaryPlist({"\xA1\x00"s}), "holds itself"},
        {"integer beyond 64 bits", binaryPlist({"\x14\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00"s}),
         "beyond 64 bits"},
        {"unpaired surrogate", binaryPlist({"\x61\xD8\x00"s}), "unpaired surrogate"},
        {"ASCII string with a high byte", binaryPlist({"\x51\xE9"s}), "above 0x7F"},
        {"dictionary key that is no string", binaryPlist({"\xD1\x01\x01"s, "\x10\x01"s}), "key that is not a string"},
        {"string running past its area", binaryPlist({"\x5F\x10\x7F" "abc"s}), "runs past"},
        {"set", binaryPlist({"\xC0"s}), "unsupported type"},
        {"null", binaryPlist({"\x00"s}), "null or fill"},
        {"shared objects that expand without end", binaryPlist(doubling), "beyond a sane size"},
    };
    // Proves the undamaged bytes good first, so the "truncated" case can fail only because of its
    // missing last byte.
    ASSERT_EQ(PropertyList::parse(valid), Value(Value::Dictionary{{"k", 7}}));
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::parse(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}
