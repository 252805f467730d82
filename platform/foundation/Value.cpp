/*
 * Gives number views of a property-list value, looks up dictionary keys and renders values as
 * text. The number views try the stored alternatives in turn through the typed accessors and
 * return nothing for types that are not numbers. The text form is built by a recursive helper that
 * appends to one string, going down through arrays and dictionaries.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdio>

std::optional<double> Value::doubleValue() const {
    if (auto i = asInteger()) return double(*i);
    // Integers beyond 2^53 may be rounded here, as a double has 53 bits of precision.
    if (auto u = asUnsigned()) return double(*u);
    if (auto r = asReal()) return *r;
    if (auto b = asBoolean()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

// An Unsigned value falls through to nullopt: that type holds numbers from 2^63 up, which no
// int64_t can represent. A real of -2.7 gives -2, and exactly -2^63 is still accepted.
std::optional<int64_t> Value::integerValue() const {
    if (auto i = asInteger()) return *i;
    if (auto b = asBoolean()) return *b ? 1 : 0;
    if (auto r = asReal()) {
        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        if (!std::isfinite(*r) || *r >= 9223372036854775808.0 || *r < -9223372036854775808.0)
            return std::nullopt;
        return int64_t(std::trunc(*r));
    }
    return std::nullopt;
}

std::optional<float> Value::floatValue() const {
    auto d = doubleValue();
    if (!d) return std::nullopt;
    return float(*d);  // a double out of float range becomes an infinity, which is defined
}

const Value* Value::find(const std::string& key) const {
    auto dict = asDictionary();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

namespace {

void quote(std::string& out, const std::string& s) {
    out += '"';
    // Reading bytes as unsigned keeps those of multi-byte UTF-8 at 0x80 or more, so they are
    // copied unchanged and not mistaken for control characters below 0x20.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

void describe(std::string& out, const Value& v) {
    switch (v.type()) {
        case Value::Type::String: quote(out, *v.asString()); break;
        case Value::Type::Integer: out += std::to_string(*v.asInteger()); break;
        case Value::Type::Unsigned: out += std::to_string(*v.asUnsigned()); break;
        case Value::Type::Real: {
            char buf[32];
            // Seventeen significant digits tell any two different doubles apart, at the price of
            // forms such as 0.10000000000000001 for 0.1.
            std::snprintf(buf, sizeof buf, "%.17g", *v.asReal());
            out += buf;
            break;
        }
        case Value::Type::Boolean: out += *v.asBoolean() ? "true" : "false"; break;
        case Value::Type::Date: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "<date %.3f>", v.asDate()->secondsSinceReferenceDate);
            out += buf;
            break;
        }
        case Value::Type::Data: out += "<" + std::to_string(v.asData()->size()) + " bytes>"; break;
        case Value::Type::Uid: out += "<uid " + std::to_string(v.asUid()->value) + ">"; break;
        case Value::Type::Array: {
            out += '[';
            bool first = true;
            for (auto& e : *v.asArray()) {
                if (!first) out += ", ";
                first = false;
                describe(out, e);
            }
            out += ']';
            break;
        }
        case Value::Type::Dictionary: {
            out += '{';
            bool first = true;
            // The map iterates in key order, so equal dictionaries give the same text however they
            // were filled.
            for (auto& [k, e] : *v.asDictionary()) {
                if (!first) out += ", ";
                first = false;
                quote(out, k);
                out += ": ";
                describe(out, e);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string Value::description() const {
    std::string out;
    describe(out, *this);
    return out;
}
