#pragma once
// One property-list value: string, integer, real, boolean, date, data, array or dictionary.
// It stands for what NSNumber, NSString, NSData, NSDate, NSArray, NSDictionary and CFTypeRef hold,
// and keeps integers and reals apart, as property lists do.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

class Value {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Data = std::vector<uint8_t>;
    // A point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date of NSDate).
    struct Date {
        double secondsSinceReferenceDate = 0;
        bool operator==(const Date&) const = default;
    };

    Value() : storage_(std::string()) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(bool b) : storage_(b) {}
    Value(int v) : storage_(int64_t(v)) {}
    Value(unsigned v) : storage_(int64_t(v)) {}
    Value(long v) : storage_(int64_t(v)) {}
    Value(long long v) : storage_(int64_t(v)) {}
    Value(unsigned long v) : storage_(int64_t(v)) {}
    Value(double d) : storage_(d) {}
    Value(float f) : storage_(double(f)) {}
    Value(Date d) : storage_(d) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}

    Type type() const { return Type(storage_.index()); }
    bool isString() const { return type() == Type::String; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return isInteger() || isReal() || isBoolean(); }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed access; nullptr when the value holds another type.
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const int64_t* asInteger() const { return std::get_if<int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }

    // NSNumber's views of a number (integer, real or boolean); nullopt for anything else.
    // Reals outside the target's range, and NaN, give nullopt for the integer view: they never
    // reach a cast.
    std::optional<double> doubleValue() const;
    std::optional<int64_t> integerValue() const;  // reals truncated toward zero
    std::optional<float> floatValue() const;

    // Dictionary lookup; nullptr when this is no dictionary or the key is missing.
    const Value* find(const std::string& key) const;

    bool operator==(const Value&) const = default;

    // A short readable form for diagnostics and tests (JSON-like).
    std::string description() const;

private:
    std::variant<std::string, int64_t, double, bool, Date, Data, Array, Dictionary> storage_;
};

inline std::ostream& operator<<(std::ostream& out, const Value& v) { return out << v.description(); }
