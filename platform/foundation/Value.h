#pragma once
// One property-list value: string, integer, real, boolean, date, data, UID, array or dictionary.
// It stands for what NSNumber, NSString, NSData, NSDate, NSArray, NSDictionary and CFTypeRef hold,
// and keeps integers and reals apart, as property lists do. Integers span -2^63 to 2^64 - 1: one
// from 2^63 up is of type Unsigned, every smaller one of type Integer, so equal numbers compare
// equal whichever way they were made.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

class Value {
public:
    enum class Type { String, Integer, Unsigned, Real, Boolean, Date, Data, Uid, Array, Dictionary };

    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Data = std::vector<uint8_t>;
    // A point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date of NSDate).
    struct Date {
        double secondsSinceReferenceDate = 0;
        bool operator==(const Date&) const = default;
    };
    // A reference into a keyed archive (an object's index), as binary property lists carry it.
    struct Uid {
        uint64_t value = 0;
        bool operator==(const Uid&) const = default;
    };

    Value() : storage_(std::string()) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(bool b) : storage_(b) {}
    Value(int v) : storage_(int64_t(v)) {}
    Value(unsigned v) : storage_(int64_t(v)) {}
    Value(long v) : storage_(int64_t(v)) {}
    Value(long long v) : storage_(int64_t(v)) {}
    Value(unsigned long v) : Value(static_cast<unsigned long long>(v)) {}
    Value(unsigned long long v) {
        if (v > uint64_t(INT64_MAX))
            storage_ = uint64_t(v);
        else
            storage_ = int64_t(v);
    }
    Value(double d) : storage_(d) {}
    Value(float f) : storage_(double(f)) {}
    Value(Date d) : storage_(d) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Uid u) : storage_(u) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}

    Type type() const { return Type(storage_.index()); }
    bool isString() const { return type() == Type::String; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isUnsigned() const { return type() == Type::Unsigned; }
    bool isReal() const { return type() == Type::Real; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return isInteger() || isUnsigned() || isReal() || isBoolean(); }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isUid() const { return type() == Type::Uid; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed access; nullptr when the value holds another type.
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const int64_t* asInteger() const { return std::get_if<int64_t>(&storage_); }
    const uint64_t* asUnsigned() const { return std::get_if<uint64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Uid* asUid() const { return std::get_if<Uid>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }

    // NSNumber's views of a number (integer, real or boolean); nullopt for anything else.
    // Reals and unsigned integers outside the target's range, and NaN, give nullopt for the
    // integer view: they never reach a cast.
    std::optional<double> doubleValue() const;
    std::optional<int64_t> integerValue() const;  // reals truncated toward zero
    std::optional<float> floatValue() const;

    // Dictionary lookup; nullptr when this is no dictionary or the key is missing.
    const Value* find(const std::string& key) const;

    bool operator==(const Value&) const = default;

    // A short readable form for diagnostics and tests (JSON-like).
    std::string description() const;

private:
    // In the order of Type.
    std::variant<std::string, int64_t, uint64_t, double, bool, Date, Data, Uid, Array, Dictionary> storage_;
};

inline std::ostream& operator<<(std::ostream& out, const Value& v) { return out << v.description(); }
