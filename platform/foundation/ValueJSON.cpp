/*
 * Turns property-list values into JSON by recursion: the dictionary and value overloads call each
 * other until they reach plain values. Types that JSON lacks are mapped to a number, a string or a
 * small object, so the result does not always tell which type it came from.
 */
#include "platform/foundation/ValueJSON.h"

#include <cmath>

nlohmann::json toJSON(const Value::Dictionary& dictionary) {
    nlohmann::json object = nlohmann::json::object();
    for (auto& [key, element] : dictionary) object[key] = toJSON(element);
    return object;
}

nlohmann::json toJSON(const Value& value) {
    switch (value.type()) {
        case Value::Type::String: return *value.asString();
        case Value::Type::Integer: return *value.asInteger();
        case Value::Type::Unsigned: return *value.asUnsigned();
        case Value::Type::Real: {
            double d = *value.asReal();
            return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);  // JSON has no NaN
        }
        case Value::Type::Boolean: return *value.asBoolean();
        case Value::Type::Date: return value.asDate()->secondsSinceReferenceDate;
        case Value::Type::Data: {
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            for (uint8_t byte : *value.asData()) {
                // High half first, so the byte 0x0F becomes "0f" and each byte takes two digits.
                hex += digits[byte >> 4];
                hex += digits[byte & 15];
            }
            return hex;
        }
        // The library reads a braced pair led by a string as a member, so this is an object with
        // one key.
        case Value::Type::Uid: return nlohmann::json{{"CF$UID", value.asUid()->value}};
        case Value::Type::Array: {
            nlohmann::json array = nlohmann::json::array();
            for (auto& element : *value.asArray()) array.push_back(toJSON(element));
            return array;
        }
        case Value::Type::Dictionary: return toJSON(*value.asDictionary());
    }
    return nullptr;
}
