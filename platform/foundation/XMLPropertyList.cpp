/*
 * Reads and writes property lists in their XML form. Reading first checks every character of the
 * input, then descends through the elements with a single byte position that the parsing methods
 * share and advance; the first failure records a message and unwinds as false. Keys refused by an
 * optional filter are still parsed and checked, but their values are not stored. Writing walks a
 * value recursively and appends to one string, failing on what XML cannot hold. Date helpers
 * convert between calendar dates and day counts for both directions.
 */
#include "platform/foundation/XMLPropertyList.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>

namespace XMLPropertyList {
namespace {

// The reader recognises this key in uidIn, and the writer spells the same key out for a Uid, so
// the two must stay equal.
constexpr std::string_view kUidKey = "CF$UID";
constexpr double kSecondsPerDay = 86400;

// The Char production of XML 1.0: what a document may hold, raw or as a character reference.
bool isXMLCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Pads to at least four hexadecimal digits and uses more when needed: U+0001, but U+1F600.
std::string codePointName(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before. For 2001-01-01 the year becomes 2000, era 5,
    // day 306 of that year, and the result is 5 * 146097 + 306 - 719468 = 11323.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yearOfEra
    // then stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    // The -3 wraps in unsigned arithmetic and comes out right: March gives 0, January gives 10.
    // The factor 153 / 5 spreads the 31- and 30-day months, so month 10 starts at (1530 + 2) / 5 =
    // 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

struct CivilDate {
    int64_t year;
    unsigned month, day;
};

// The inverse of daysFromCivil, with the same March-based years. Day 11323 gives era 5 and day
// 306, hence shifted month 10, day 1, month 1, and the year moves from 2000 to 2001 because
// January belongs to the next calendar year.
CivilDate civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    // Takes the leap days out before dividing by 365: one for each full 1460 days, less one per
    // century of 36524, with the last term holding the final day of the 400 years in year 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {int64_t(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// Day 11323 counted from 1970. It ties the seconds of Value::Date, which start in 2001, to the day
// counts above, in dateFrom as well as in the writer's date.
const int64_t kReferenceDay = daysFromCivil(2001, 1, 1);

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
unsigned daysInMonth(int64_t year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal or hexadecimal integer from -2^63 to 2^64 - 1; `outOfRange` says why there is none.
std::optional<Value> integerFrom(std::string_view text, bool& outOfRange) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Needs a digit after the prefix: a bare "0x" is read as decimal, stops at the x and is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Unread characters are tested before the range, so "99999999999999999999x" counts as
    // malformed, not as too large. A second sign also fails here, since an unsigned parse takes
    // none.
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // The negative side reaches one further than the positive side of int64_t: a magnitude of 2^63
    // is allowed, 2^63 + 1 is not.
    outOfRange = error == std::errc::result_out_of_range || (negative && magnitude > uint64_t(INT64_MAX) + 1);
    if (error != std::errc() || outOfRange) return std::nullopt;
    // The unsigned constructor picks the type: Integer up to 2^63 - 1, Unsigned from there on.
    if (!negative) return Value(static_cast<unsigned long long>(magnitude));
    // 2^63 does not fit an int64_t, so it cannot be converted and negated like the others; its
    // result is named directly.
    return Value(magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude));
}

std::optional<double> realFrom(std::string_view text) {
    text = trimmed(text);
    // from_chars takes no leading plus, so it is removed here. The parser does know "nan" and
    // "infinity", which lets the writer's "+infinity" and "-infinity" be read back.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: an infinity, or zero for an exponent far below.
        bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        // "1e-400" becomes zero and "1e400" infinity; the sign is put back below, so "-1e400"
        // gives minus infinity.
        double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return text.front() == '-' ? -magnitude : magnitude;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

// "YYYY-MM-DDTHH:MM:SSZ", seconds optionally with a fraction.
std::optional<Value::Date> dateFrom(std::string_view text) {
    text = trimmed(text);
    // Reads exactly `count` digits at a fixed column. Text that ends too early or holds another
    // character gives nothing, so short input is never indexed past its end.
    auto digits = [&](size_t at, size_t count) -> std::optional<unsigned> {
        if (at + count > text.size()) return std::nullopt;
        unsigned value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + unsigned(text[i] - '0');
        }
        return value;
    };
    auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    // The numbers are tested first: once the seconds are present the text has at least 19
    // characters, which makes the separator columns valid to index.
    if (!year || !month || !day || !hour || !minute || !second || text.size() < 20 || text[4] != '-' ||
        text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    // The month is checked before daysInMonth uses it. A second of 60 is let through for leap
    // seconds and simply adds up, so 23:59:60 equals midnight of the next day.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    double fraction = 0;
    // What lies between the seconds and the final Z. "2001-01-02T00:00:01.5Z" leaves ".5", and the
    // result is 86400 + 1 + 0.5 = 86401.5 seconds.
    std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        if (rest.front() != '.' || rest.size() < 2 || rest.find_first_not_of("0123456789", 1) != std::string_view::npos)
            return std::nullopt;
        std::from_chars(rest.data(), rest.data() + rest.size(), fraction);
    }
    double days = double(daysFromCivil(*year, *month, *day) - kReferenceDay);
    return Value::Date{days * kSecondsPerDay + *hour * 3600.0 + *minute * 60.0 + *second + fraction};
}

// Base64 as other writers lay it out, broken into lines and indented.
std::optional<Value::Data> dataFrom(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    // Only white space is removed; other characters are passed on, so that base64Decode decides
    // about them.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') digits += c;
    return base64Decode(digits);
}

// A dictionary of one integer under "CF$UID" is how XML writes a UID.
std::optional<Value::Uid> uidIn(const Value::Dictionary& dictionary) {
    // Any other shape stays an ordinary dictionary, including one whose number is negative, a real
    // or a string.
    if (dictionary.size() != 1 || dictionary.begin()->first != kUidKey) return std::nullopt;
    const Value& number = dictionary.begin()->second;
    if (auto u = number.asUnsigned()) return Value::Uid{*u};
    if (auto i = number.asInteger(); i && *i >= 0) return Value::Uid{uint64_t(*i)};
    return std::nullopt;
}

// --- reading -----------------------------------------------------------------------------------

class Parser {
public:
    // Keeps a view and a pointer, no copies, so the text and the filter must outlive the parser. A
    // null filter keeps every key.
    Parser(std::string_view in, const PropertyList::KeptKeys* kept) : in_(in), kept_(kept) {}

    // The character check has to come first: the later steps walk single bytes and rely on
    // well-formed UTF-8, and it leaves the position at 0 for them.
    std::optional<Value> document(std::string& error) {
        Value value;
        if (!checkCharacters() || !readDocument(value)) {
            error = error_;
            return std::nullopt;
        }
        return value;
    }

private:
    struct Tag {
        // A view into the input, valid as long as the input is; attributes are not recorded.
        std::string_view name;
        bool empty = false;  // <name/>
    };

    // Keeps the first message only, so an outer method that also fails cannot hide the real cause.
    // It returns false to let callers fail in one statement.
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why) + ", at byte " + std::to_string(at_);
        return false;
    }

    // The whole document must be UTF-8 and hold only characters XML allows: checked once, so the
    // rest can work on bytes.
    bool checkCharacters() {
        for (size_t i = 0; i < in_.size();) {
            // Eight bytes at a time while they are all printable ASCII, the bulk of a document.
            while (i + 8 <= in_.size() && isPrintableAscii(in_.data() + i)) i += 8;
            if (i >= in_.size()) break;
            const auto byte = uint8_t(in_[i]);
            // Plain characters in a block that also holds a line feed, a tab or a non-ASCII
            // character are stepped over singly, until a full block can be tried again.
            if (byte >= 0x20 && byte < 0x80) {
                ++i;
                continue;
            }
            auto point = Utf8::decodeAt(in_, i);
            // Set before the tests so that a failure reports the offending byte.
            at_ = i;
            if (!point) return fail("not UTF-8");
            if (!isXMLCharacter(point->value)) return fail("the character " + codePointName(point->value) + " is not allowed in XML");
            i += point->length;
        }
        at_ = 0;
        return true;
    }

    static bool isPrintableAscii(const char* eight) {
        uint64_t word;
        std::memcpy(&word, eight, sizeof word);
        // A line feed shows the borrow: 0x0A - 0x20 gives 0xEA, with its top bit set, while 'A'
        // gives 0x41 - 0x20 = 0x21. Byte order does not matter, as one marked byte is enough to
        // refuse the block.
        constexpr uint64_t kHigh = 0x8080808080808080ull, kSpaces = 0x2020202020202020ull;
        // No byte with its top bit set, and none below a space (its subtraction borrows).
        return ((word | (word - kSpaces)) & kHigh) == 0;
    }

    // Where the next '<', '&' or carriage return is, or npos.
    size_t nextMarkup(size_t from) const {
        for (size_t i = from; i < in_.size(); ++i)
            if (const char c = in_[i]; c == '<' || c == '&' || c == '\r') return i;
        return std::string_view::npos;
    }

    // substr shortens at the end of the input, so a cut-off token compares unequal. The position
    // may equal the input's size but must not exceed it.
    bool startsWith(std::string_view text) const { return in_.substr(at_, text.size()) == text; }

    void skipSpace() {
        while (at_ < in_.size() && (in_[at_] == ' ' || in_[at_] == '\t' || in_[at_] == '\n' || in_[at_] == '\r')) ++at_;
    }

    bool skipPast(std::string_view end, const char* what) {
        size_t found = in_.find(end, at_);
        // The position still stands at the opening mark, so the error names where the unclosed
        // part begins.
        if (found == std::string_view::npos) return fail(std::string("unterminated ") + what);
        at_ = found + end.size();
        return true;
    }

    // White space, comments and processing instructions.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->", "comment")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>", "processing instruction")) return false;
            } else {
                return true;
            }
        }
    }

    bool skipDocumentType() {
        // <!DOCTYPE name ... [internal subset] >: nothing in it changes what we read.
        for (at_ += 9; at_ < in_.size(); ++at_) {
            char c = in_[at_];
            // Quoted text and the bracketed subset are jumped over whole, because a '>' inside
            // them must not end the declaration.
            if (c == '"' || c == '\'') {
                size_t close = in_.find(c, at_ + 1);
                if (close == std::string_view::npos) break;
                at_ = close;
            } else if (c == '[') {
                size_t close = in_.find(']', at_);
                if (close == std::string_view::npos) break;
                at_ = close;
            } else if (c == '>') {
                ++at_;
                return true;
            }
        }
        return fail("unterminated document type");
    }

    // Looser than XML's own name rule: every byte of a multi-byte character counts as part of a
    // name, and a digit may come first. Names are compared with the known ones afterwards.
    static bool isNameCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.' || uint8_t(c) >= 0x80;
    }

    bool openTag(Tag& tag) {
        if (at_ >= in_.size() || in_[at_] != '<') return fail(at_ >= in_.size() ? "unexpected end" : "expected an element");
        size_t start = ++at_;
        while (at_ < in_.size() && isNameCharacter(in_[at_])) ++at_;
        tag.name = in_.substr(start, at_ - start);
        // A closing tag ends up here as well, since '/' is no name character.
        if (tag.name.empty()) return fail("expected an element");
        // Attributes (the plist's version) carry nothing we read; they are only checked for form.
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                at_ += 2;
                tag.empty = true;
                return true;
            }
            if (startsWith(">")) {
                ++at_;
                return true;
            }
            size_t nameStart = at_;
            while (at_ < in_.size() && isNameCharacter(in_[at_])) ++at_;
            // Without this test a stray character would leave the position where it is; here it
            // ends the loop with an error.
            if (at_ == nameStart) return fail("bad attribute in <" + std::string(tag.name) + ">");
            skipSpace();
            if (!startsWith("=")) return fail("bad attribute in <" + std::string(tag.name) + ">");
            ++at_;
            skipSpace();
            if (at_ >= in_.size() || (in_[at_] != '"' && in_[at_] != '\'')) return fail("unquoted attribute value");
            // Searches for the same quote that opened the value, so the other kind may appear
            // inside it.
            size_t close = in_.find(in_[at_], at_ + 1);
            if (close == std::string_view::npos) return fail("unterminated attribute value");
            at_ = close + 1;
        }
    }

    // Comparing the name alone would accept "</dictionary>" for "dict"; the '>' required after
    // optional space rules that out.
    bool closeTag(std::string_view name) {
        if (!startsWith("</") || in_.substr(at_ + 2, name.size()) != name)
            return fail("expected </" + std::string(name) + ">");
        at_ += 2 + name.size();
        skipSpace();
        if (!startsWith(">")) return fail("expected </" + std::string(name) + ">");
        ++at_;
        return true;
    }

    bool entity(std::string& out) {
        size_t semicolon = in_.find(';', at_);
        // Allows names of up to 11 characters, enough for "#x10FFFF", so that a stray '&' does not
        // pair with a semicolon far away.
        if (semicolon == std::string_view::npos || semicolon - at_ > 12) return fail("bad entity reference");
        std::string_view name = in_.substr(at_ + 1, semicolon - at_ - 1);
        at_ = semicolon + 1;
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x';
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t code = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The character test also keeps surrogates and values beyond U+10FFFF away from
            // Utf8::append, which does not check. "&#x41;" leaves the digits "41" and appends 'A'.
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !isXMLCharacter(code))
                return fail("the character reference &" + std::string(name) + "; is not allowed in XML");
            Utf8::append(out, code);
        } else {
            return fail("unknown entity &" + std::string(name) + ";");
        }
        return true;
    }

    // The text up to </name>: references resolved, CDATA taken as it is, comments dropped, line
    // ends normalised to a line feed as XML asks.
    bool text(std::string_view name, std::string& out) {
        for (;;) {
            size_t run = nextMarkup(at_);
            if (run == std::string_view::npos) return fail("unterminated <" + std::string(name) + ">");
            // Appends without clearing, so the pieces around references, comments and CDATA join
            // up; callers pass an empty string.
            out.append(in_.substr(at_, run - at_));
            at_ = run;
            if (in_[at_] == '&') {
                if (!entity(out)) return false;
            } else if (in_[at_] == '\r') {
                // Only raw carriage returns are turned into line feeds. One written as "&#13;"
                // arrives through entity() and is kept.
                out += '\n';
                at_ += startsWith("\r\n") ? 2 : 1;
            } else if (startsWith("</")) {
                return closeTag(name);
            } else if (startsWith("<![CDATA[")) {
                size_t end = in_.find("]]>", at_ + 9);
                if (end == std::string_view::npos) return fail("unterminated CDATA section");
                for (size_t i = at_ + 9; i < end; ++i) {
                    // A carriage return before a line feed is dropped and a lone one becomes a
                    // line feed, so both "a\r\nb" and "a\rb" give "a\nb".
                    if (in_[i] != '\r') out += in_[i];
                    else if (i + 1 >= end || in_[i + 1] != '\n') out += '\n';
                }
                at_ = end + 3;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->", "comment")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>", "processing instruction")) return false;
            } else {
                return fail("unexpected element inside <" + std::string(name) + ">");
            }
        }
    }

    // An empty tag counts as empty text: <string/> is the empty string, whereas <integer/> goes on
    // to fail as a bad number.
    bool textOf(const Tag& tag, std::string& out) { return tag.empty || text(tag.name, out); }

    // No `out`: checked as fully as a kept value, then dropped.
    bool value(Value* out, int depth) {
        // Bounds the recursion through dictionary() and array(), and with it the stack a deeply
        // nested document can use. The outermost value has depth 0.
        if (depth > PropertyList::kMaxDepth) return fail("property list nested too deeply");
        if (!skipMisc()) return false;
        // Reached, for instance, when a <key> is followed directly by </dict>.
        if (startsWith("</")) return fail("a value is missing");
        Tag tag;
        if (!openTag(tag)) return false;
        const std::string_view name = tag.name;
        if (name == "dict") return dictionary(tag, out, depth);
        if (name == "array") return array(tag, out, depth);
        if (name == "true" || name == "false") {
            // The long form <true></true> is accepted, but nothing may stand between the tags, not
            // even a space.
            if (!tag.empty && !closeTag(name)) return false;
            if (out) *out = Value(name == "true");
            return true;
        }
        std::string kept;
        // A kept string needs its own buffer because it is moved into the result; a dropped one
        // reuses the shared buffer. Sharing is possible because elements with text never nest
        // values.
        std::string& content = out ? kept : dropped_;
        content.clear();
        if (!textOf(tag, content)) return false;
        if (name == "string") {
            if (out) *out = Value(std::move(content));
        } else if (name == "integer") {
            // Conversion runs even when the result is not wanted, so a malformed number under a
            // dropped key still fails the document.
            bool outOfRange = false;
            auto number = integerFrom(content, outOfRange);
            if (!number)
                return fail((outOfRange ? "an <integer> beyond 64 bits \"" : "bad <integer> \"") + content.substr(0, 40) +
                            "\"");
            if (out) *out = std::move(*number);
        } else if (name == "real") {
            auto number = realFrom(content);
            if (!number) return fail("bad <real> \"" + content.substr(0, 40) + "\"");
            if (out) *out = Value(*number);
        } else if (name == "date") {
            auto date = dateFrom(content);
            if (!date) return fail("bad <date> \"" + content.substr(0, 40) + "\"");
            if (out) *out = Value(*date);
        } else if (name == "data") {
            auto data = dataFrom(content);
            if (!data) return fail("bad base64 in <data>");
            if (out) *out = Value(std::move(*data));
        } else {
            return fail("unknown element <" + std::string(name) + ">");
        }
        return true;
    }

    bool dictionary(const Tag& tag, Value* out, int depth) {
        Value::Dictionary entries;
        // <dict/> has no content or closing tag, so the loop is skipped and an empty dictionary is
        // stored.
        while (!tag.empty) {
            if (!skipMisc()) return false;
            if (startsWith("</")) {
                if (!closeTag("dict")) return false;
                break;
            }
            Tag keyTag;
            if (!openTag(keyTag)) return false;
            if (keyTag.name != "key") return fail("expected <key> in <dict>, found <" + std::string(keyTag.name) + ">");
            key_.clear();
            if (!textOf(keyTag, key_)) return false;
            // Once a dictionary is dropped, everything below it is too, and the filter is no
            // longer asked about its keys.
            if (!out || (kept_ && !(*kept_)(key_))) {
                if (!value(nullptr, depth + 1)) return false;
                continue;
            }
            std::string key = key_;  // the value's own keys are read into key_ too
            Value element;
            if (!value(&element, depth + 1)) return false;
            // When a key occurs twice, the later value replaces the earlier one.
            entries.insert_or_assign(std::move(key), std::move(element));
        }
        if (!out) return true;
        if (auto uid = uidIn(entries))
            *out = Value(*uid);
        else
            *out = Value(std::move(entries));
        return true;
    }

    bool array(const Tag& tag, Value* out, int depth) {
        Value::Array elements;
        while (!tag.empty) {
            if (!skipMisc()) return false;
            if (startsWith("</")) {
                if (!closeTag("array")) return false;
                break;
            }
            Value element;
            // Passing null on carries the dropped state down to the elements.
            if (!value(out ? &element : nullptr, depth + 1)) return false;
            if (out) elements.push_back(std::move(element));
        }
        if (out) *out = Value(std::move(elements));
        return true;
    }

    bool readDocument(Value& out) {
        // A byte order mark is allowed only at the very start, before the XML declaration, which
        // skipMisc passes over as a processing instruction.
        if (startsWith("\xEF\xBB\xBF")) at_ += 3;
        if (!skipMisc()) return false;
        if (startsWith("<!DOCTYPE") && (!skipDocumentType() || !skipMisc())) return false;
        if (at_ >= in_.size()) return fail("not a property list");
        // The character after the name is checked so that a longer name such as "plists" is not
        // taken for it. Without a <plist> wrapper, a bare value is accepted as the document.
        if (startsWith("<plist") && at_ + 6 < in_.size() && !isNameCharacter(in_[at_ + 6])) {
            Tag plist;
            if (!openTag(plist)) return false;
            if (plist.empty) return fail("no value in <plist>");
            if (!value(&out, 0) || !skipMisc() || !closeTag("plist")) return false;
        } else if (!value(&out, 0)) {
            return false;
        }
        if (!skipMisc()) return false;
        if (at_ != in_.size()) return fail("content after the property list");
        return true;
    }

    std::string_view in_;
    const PropertyList::KeptKeys* kept_;
    // The byte offset of the next unread character, shared by all parsing methods and quoted in
    // error messages.
    size_t at_ = 0;
    std::string error_;
    // Reused for what is read and dropped: a document of many entries allocates for the kept ones only.
    std::string key_, dropped_;
};

// --- writing -----------------------------------------------------------------------------------

class Writer {
public:
    // Sets the output that all other methods append to, so it must run first. After a failure
    // `out` holds a partial document, which the caller has to discard.
    bool document(const Value& value, std::string& out) {
        out_ = &out;
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        if (!write(value, 0)) return false;
        out += "</plist>\n";
        return true;
    }
    std::string error;

private:
    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }

    void indent(int depth) { out_->append(size_t(depth), '\t'); }

    // Escapes what markup would take, and a carriage return, which a reader would turn into a
    // line feed; refuses what XML cannot hold at all.
    bool escaped(std::string_view text, const char* what) {
        // Start of the run not yet copied. For "a<b" the loop copies "a" and "&lt;", moves the
        // start to 2, and the final append adds "b".
        size_t plain = 0;
        for (size_t i = 0; i < text.size();) {
            const auto byte = uint8_t(text[i]);
            const char* replacement = nullptr;
            switch (byte) {
                case '&': replacement = "&amp;"; break;
                case '<': replacement = "&lt;"; break;
                case '>': replacement = "&gt;"; break;
                case '\r': replacement = "&#13;"; break;
            }
            if (replacement) {
                out_->append(text.substr(plain, i - plain));
                *out_ += replacement;
                plain = ++i;
                continue;
            }
            // Tabs and line feeds go on to the slower check below, which accepts them; other
            // control characters are refused there.
            if (byte >= 0x20 && byte < 0x80) {
                ++i;
                continue;
            }
            auto point = Utf8::decodeAt(text, i);
            if (!point) return fail(std::string(what) + " that is not UTF-8 cannot be written in XML");
            if (!isXMLCharacter(point->value))
                return fail(std::string(what) + " with the character " + codePointName(point->value) +
                            " cannot be written in XML");
            i += point->length;
        }
        out_->append(text.substr(plain));
        return true;
    }

    bool element(const char* name, std::string_view text, int depth) {
        indent(depth);
        *out_ += '<';
        *out_ += name;
        *out_ += '>';
        if (!escaped(text, "a string")) return false;
        *out_ += "</";
        *out_ += name;
        *out_ += ">\n";
        return true;
    }

    // Writes the text without escaping, so callers may pass only what they format themselves:
    // numbers, the words for special reals, and dates.
    void number(const char* name, const char* digits, size_t length, int depth) {
        indent(depth);
        *out_ += '<';
        *out_ += name;
        *out_ += '>';
        out_->append(digits, length);
        *out_ += "</";
        *out_ += name;
        *out_ += ">\n";
    }

    template <class Integer>
    void integer(Integer value, int depth) {
        // The longest 64-bit values, such as -9223372036854775808, take 20 characters.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        number("integer", digits, size_t(end - digits), depth);
    }

    void real(double value, int depth) {
        char digits[32];
        size_t length;
        // NaN and the infinities are spelled out in words that realFrom reads back.
        if (std::isnan(value)) {
            length = size_t(std::snprintf(digits, sizeof digits, "nan"));
        } else if (std::isinf(value)) {
            length = size_t(std::snprintf(digits, sizeof digits, "%sinfinity", value > 0 ? "+" : "-"));
        } else {
            // Gives the shortest digits that read back as the same double, so 0.1 is written as
            // "0.1"; no finite double needs more than 24 characters.
            length = size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        }
        number("real", digits, length, depth);
    }

    bool date(double seconds, int depth) {
        // XML dates are whole seconds of the years 1 to 9999.
        if (!std::isfinite(seconds)) return fail("a date that is not finite cannot be written in XML");
        // Rounds down, also before 2001: -0.5 becomes -1, which is day -1 and second 86399 of it,
        // written as 2000-12-31T23:59:59Z.
        double whole = std::floor(seconds);
        double days = std::floor(whole / kSecondsPerDay);
        // A coarse limit that keeps the cast to an integer in range. Four million days are over
        // 10,000 years, so no valid date is lost, and the exact year test follows.
        if (std::fabs(days) > 4e6) return fail("a date outside the years 1 to 9999 cannot be written in XML");
        CivilDate civil = civilFromDays(int64_t(days) + kReferenceDay);
        if (civil.year < 1 || civil.year > 9999) return fail("a date outside the years 1 to 9999 cannot be written in XML");
        int64_t inDay = int64_t(whole - days * kSecondsPerDay);
        char text[32];
        int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(civil.year), civil.month,
                                   civil.day, int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
        number("date", text, size_t(length), depth);
        return true;
    }

    void data(const Value::Data& bytes, int depth) {
        indent(depth);
        *out_ += "<data>" + base64Encode(bytes) + "</data>\n";
    }

    bool write(const Value& value, int depth) {
        if (depth > PropertyList::kMaxDepth) return fail("property list nested too deeply");
        switch (value.type()) {
            case Value::Type::String: return element("string", *value.asString(), depth);
            case Value::Type::Integer: integer(*value.asInteger(), depth); return true;
            case Value::Type::Unsigned: integer(*value.asUnsigned(), depth); return true;
            case Value::Type::Real: real(*value.asReal(), depth); return true;
            case Value::Type::Boolean:
                indent(depth);
                *out_ += *value.asBoolean() ? "<true/>\n" : "<false/>\n";
                return true;
            case Value::Type::Date: return date(value.asDate()->secondsSinceReferenceDate, depth);
            case Value::Type::Data: data(*value.asData(), depth); return true;
            // XML has no element for a Uid, so it becomes a dictionary with one integer, the shape
            // that uidIn turns back into a Uid.
            case Value::Type::Uid:
                indent(depth);
                *out_ += "<dict>\n";
                indent(depth + 1);
                *out_ += "<key>CF$UID</key>\n";
                integer(value.asUid()->value, depth + 1);
                indent(depth);
                *out_ += "</dict>\n";
                return true;
            case Value::Type::Array: {
                indent(depth);
                // Empty containers take the short form, which the parser reads as a tag without
                // content.
                if (value.asArray()->empty()) {
                    *out_ += "<array/>\n";
                    return true;
                }
                *out_ += "<array>\n";
                for (const Value& element : *value.asArray())
                    if (!write(element, depth + 1)) return false;
                indent(depth);
                *out_ += "</array>\n";
                return true;
            }
            case Value::Type::Dictionary: {
                indent(depth);
                if (value.asDictionary()->empty()) {
                    *out_ += "<dict/>\n";
                    return true;
                }
                *out_ += "<dict>\n";
                // Keys come out in the map's sorted order, so equal dictionaries produce identical
                // text.
                for (const auto& [key, element] : *value.asDictionary()) {
                    indent(depth + 1);
                    *out_ += "<key>";
                    if (!escaped(key, "a key")) return false;
                    *out_ += "</key>\n";
                    if (!write(element, depth + 1)) return false;
                }
                indent(depth);
                *out_ += "</dict>\n";
                return true;
            }
        }
        return fail("unknown value type");
    }

    std::string* out_ = nullptr;
};

}  // namespace

// `error` is written only on failure; on success it keeps whatever the caller had in it.
std::optional<Value> parse(std::string_view bytes, std::string& error, const PropertyList::KeptKeys* kept) {
    return Parser(bytes, kept).document(error);
}

// Text written before a failure is thrown away with the local string, so a caller gets a complete
// document or none.
std::optional<std::string> serialize(const Value& value, std::string& error) {
    Writer writer;
    std::string out;
    if (!writer.document(value, out)) {
        error = writer.error;
        return std::nullopt;
    }
    return out;
}

}  // namespace XMLPropertyList
