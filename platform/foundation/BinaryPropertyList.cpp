/*
 * Reads and writes the binary form of property lists. Reader checks the trailer first, because it
 * gives the place of the offset table and the widths of its entries, then builds the value by
 * following references down from the top object. Writer counts the objects first, since that fixes
 * the width of a reference, then writes each object after its children, and last the offset table
 * and trailer. Both recurse with a depth limit and stop at the first error, and each instance
 * serves one document.
 */
#include "platform/foundation/BinaryPropertyList.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Utf8.h"

#include <cstring>
#include <vector>

namespace BinaryPropertyList {
namespace {

constexpr size_t kTrailerSize = 32;
// Shared objects are expanded into every place that refers to them, so the values made are bounded.
// Without shared containers a file makes at most one value per byte (each takes a reference of at
// least one byte); shared strings and data are bounded by their bytes.
constexpr size_t kValuesPerByte = 4;
// 64 MiB of string and data payload for the whole document, counted again each time a shared
// object is expanded.
constexpr size_t kMaxExpandedBytes = size_t(1) << 26;

// The high nibble gives the kind and the low nibble a size or a count. The booleans and the date
// are whole marker bytes, with no variable part.
enum Marker : uint8_t {
    kFalse = 0x08,
    kTrue = 0x09,
    kInteger = 0x10,
    kReal = 0x20,
    kDate = 0x33,
    kData = 0x40,
    kASCIIString = 0x50,
    kUTF16String = 0x60,
    kUid = 0x80,
    kArray = 0xA0,
    kDictionary = 0xD0,
};

// The bytes 01 2C give 300. The size must be at most 8, or the leading bytes are shifted out.
uint64_t bigEndian(const char* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | uint8_t(bytes[i]);
    return value;
}

// The bits are copied with memcpy, as reading them through a pointer of another type would be
// undefined. A 4-byte real is widened to double.
double realFromBits(uint64_t bits, size_t size) {
    if (size == 4) {
        uint32_t narrow = uint32_t(bits);
        float f;
        std::memcpy(&f, &narrow, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// --- reading -----------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    // The error is set on failure only, and no partly built value gets out.
    std::optional<Value> document(std::string& error) {
        Value value;
        if (!readTrailer() || !object(top_, value, 0)) {
            error = error_;
            return std::nullopt;
        }
        return value;
    }

private:
    // Keeps the first reason, which is the most exact: when unsignedAt has already reported an
    // object running past its area, a later "bad real" from the caller does not replace it.
    // Returning false lets callers fail in one statement.
    bool fail(std::string why) {
        if (error_.empty()) error_ = "binary property list: " + std::move(why);
        return false;
    }

    bool readTrailer() {
        if (in_.size() < BinaryPropertyList::kMagic.size() + 1 + kTrailerSize || in_.substr(0, 8) != kMagic)
            return fail("no bplist00 header and trailer");
        // The last 32 bytes: six not looked at here, the two widths, then three 8-byte numbers for
        // the object count, the top object and the start of the offset table.
        const char* trailer = in_.data() + in_.size() - kTrailerSize;
        offsetSize_ = uint8_t(trailer[6]);
        referenceSize_ = uint8_t(trailer[7]);
        count_ = bigEndian(trailer + 8, 8);
        top_ = bigEndian(trailer + 16, 8);
        tableAt_ = bigEndian(trailer + 24, 8);
        // The table must start after at least one byte of objects and fit before the trailer.
        // Dividing the room by the entry width, rather than multiplying the count, keeps a huge
        // count from overflowing. Later code relies on this to read table entries without a check
        // of its own.
        const uint64_t end = in_.size() - kTrailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return fail("bad trailer");
        if (tableAt_ <= kMagic.size() || tableAt_ > end || count_ == 0 || count_ > (end - tableAt_) / offsetSize_ ||
            top_ >= count_)
            return fail("bad trailer");
        // Sized only now that the count is known to fit the file, so a false count cannot ask for
        // a huge allocation.
        onPath_.assign(count_, false);
        return true;
    }

    // The bytes [at, at + size) within the object area.
    const char* bytes(uint64_t at, uint64_t size) {
        // Compares with the room left instead of adding, as at + size could wrap around with
        // 64-bit numbers taken from the file.
        if (at > tableAt_ || size > tableAt_ - at) {
            fail("an object runs past its area");
            return nullptr;
        }
        return in_.data() + at;
    }

    bool unsignedAt(uint64_t at, size_t size, uint64_t& out) {
        const char* p = bytes(at, size);
        if (!p) return false;
        out = bigEndian(p, size);
        return true;
    }

    // A count: the marker's low nibble, or 0xF and an integer object after the marker.
    bool count(uint8_t marker, uint64_t& at, uint64_t& out) {
        if ((marker & 0x0F) != 0x0F) {
            out = marker & 0x0F;
            return true;
        }
        // A string of 20 characters starts 5F 10 14: the nibble F sends us to the integer marker
        // 10, which announces one byte, and that byte is 20. The position then moves on by two, so
        // that the caller finds the payload there.
        uint64_t next = 0;
        if (!unsignedAt(at, 1, next)) return false;
        if ((next & 0xF0) != kInteger || (next & 0x0F) > 3) return fail("bad length");
        size_t size = size_t(1) << (next & 0x0F);
        if (!unsignedAt(at + 1, size, out)) return false;
        at += 1 + size;
        return true;
    }

    // Called with 0 for each object visited, and once more with the payload of a string or data
    // before it is copied. A document of 100 bytes may thus make 464 charges. The payload is
    // compared with what remains, so the sum cannot overflow.
    bool charge(uint64_t payload) {
        if (++values_ > kValuesPerByte * in_.size() + 64 || payload > kMaxExpandedBytes - expanded_)
            return fail("expands beyond a sane size");
        expanded_ += payload;
        return true;
    }

    // The room is checked before the resize, so the vector never outgrows the object area. Each
    // reference is checked against the object count here, which is what lets object() index the
    // offset table directly.
    bool references(uint64_t at, uint64_t n, std::vector<uint64_t>& out) {
        if (n > (tableAt_ - std::min(at, tableAt_)) / referenceSize_) return fail("a container runs past its area");
        out.resize(n);
        for (uint64_t i = 0; i < n; ++i) {
            if (!unsignedAt(at + i * referenceSize_, referenceSize_, out[i])) return false;
            if (out[i] >= count_) return fail("a reference to no object");
        }
        return true;
    }

    // The low nibble is the power of two of the size: 0 is one byte, 3 is eight, 4 is sixteen.
    bool integer(uint8_t marker, uint64_t at, Value& out) {
        size_t size = size_t(1) << (marker & 0x0F);
        if ((marker & 0x0F) > 4) return fail("bad integer size");
        if (size < 16) {
            uint64_t bits = 0;
            if (!unsignedAt(at, size, bits)) return false;
            // Integers of 1, 2 and 4 bytes are unsigned, of 8 bytes signed.
            out = Value(int64_t(bits));
            return true;
        }
        // A 16-byte integer is taken only if its value fits 64 bits: a zero upper half leaves an
        // unsigned number, and an upper half of all ones is the sign extension of a negative one.
        uint64_t high = 0, low = 0;
        if (!unsignedAt(at, 8, high) || !unsignedAt(at + 8, 8, low)) return false;
        if (high == 0) {
            out = Value(static_cast<unsigned long long>(low));
        } else if (high == ~uint64_t(0) && (low >> 63)) {
            out = Value(int64_t(low));
        } else {
            return fail("an integer beyond 64 bits");
        }
        return true;
    }

    bool string(uint8_t marker, uint64_t at, Value& out) {
        uint64_t units = 0;
        if (!count(marker, at, units)) return false;
        bool wide = (marker & 0xF0) == kUTF16String;
        // Keeps units * 2 from overflowing before bytes() checks the range.
        if (wide && units > tableAt_ / 2) return fail("an object runs past its area");
        const char* p = bytes(at, wide ? units * 2 : units);
        if (!p || !charge(units)) return false;
        std::string text;
        if (!wide) {
            text.assign(p, units);
            for (unsigned char c : text)
                if (c >= 0x80) return fail("an ASCII string with a byte above 0x7F");
            out = Value(std::move(text));
            return true;
        }
        text.reserve(units);
        for (uint64_t i = 0; i < units; ++i) {
            char32_t unit = char32_t(bigEndian(p + 2 * i, 2));
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a string with an unpaired surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A high surrogate at the end gets 0 as its partner, which the range test refuses.
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200, that is U+1F600, and the extra step
                // skips the second unit.
                char32_t next = i + 1 < units ? char32_t(bigEndian(p + 2 * (i + 1), 2)) : 0;
                if (next < 0xDC00 || next > 0xDFFF) return fail("a string with an unpaired surrogate");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            Utf8::append(text, unit);
        }
        out = Value(std::move(text));
        return true;
    }

    // The same object may appear in several places, but not inside itself. So its mark in onPath_
    // stands only while its children are read and is cleared afterwards; an early return leaves it
    // set, which does no harm because the whole parse ends there.
    bool container(uint8_t marker, uint64_t at, uint64_t index, Value& out, int depth) {
        if (depth >= PropertyList::kMaxDepth) return fail("nested too deeply");
        if (onPath_[index]) return fail("a container that holds itself");
        uint64_t n = 0;
        if (!count(marker, at, n)) return false;
        bool isDictionary = (marker & 0xF0) == kDictionary;
        std::vector<uint64_t> refs;
        // Bounding n first keeps 2 * n from overflowing.
        if (isDictionary && n > tableAt_) return fail("a container runs past its area");
        if (!references(at, isDictionary ? 2 * n : n, refs)) return false;
        onPath_[index] = true;
        if (isDictionary) {
            Value::Dictionary entries;
            // All key references come first, then all values: with n = 2, the key refs[0] belongs
            // to refs[2]. If a key occurs twice, the later value wins.
            for (uint64_t i = 0; i < n; ++i) {
                Value key, element;
                if (!object(refs[i], key, depth + 1)) return false;
                if (!key.isString()) return fail("a dictionary key that is not a string");
                if (!object(refs[n + i], element, depth + 1)) return false;
                entries.insert_or_assign(*key.asString(), std::move(element));
            }
            out = Value(std::move(entries));
        } else {
            Value::Array elements;
            elements.reserve(n);
            for (uint64_t ref : refs) {
                Value element;
                if (!object(ref, element, depth + 1)) return false;
                elements.push_back(std::move(element));
            }
            out = Value(std::move(elements));
        }
        onPath_[index] = false;
        return true;
    }

    bool object(uint64_t index, Value& out, int depth) {
        // The offset table lies within the file: checked with the trailer.
        uint64_t at = bigEndian(in_.data() + tableAt_ + index * offsetSize_, offsetSize_);
        // The offset must point between the header and the table, so the marker byte can be read
        // at once. What follows the marker may already be outside the area; bytes() catches that.
        if (at < kMagic.size() || at >= tableAt_) return fail("an object offset outside the object area");
        const uint8_t marker = uint8_t(in_[at++]);
        if (!charge(0)) return false;
        switch (marker & 0xF0) {
            case 0x00:
                if (marker != kFalse && marker != kTrue) return fail("a null or fill object");
                out = Value(marker == kTrue);
                return true;
            case kInteger: return integer(marker, at, out);
            case kReal: {
                size_t size = size_t(1) << (marker & 0x0F);
                uint64_t bits = 0;
                if ((size != 4 && size != 8) || !unsignedAt(at, size, bits)) return fail("bad real");
                out = Value(realFromBits(bits, size));
                return true;
            }
            // Dates share the switch on the high nibble, so the full marker is compared again
            // inside.
            case kDate & 0xF0: {
                uint64_t bits = 0;
                if (marker != kDate || !unsignedAt(at, 8, bits)) return fail("bad date");
                out = Value(Value::Date{realFromBits(bits, 8)});
                return true;
            }
            case kData: {
                uint64_t size = 0;
                if (!count(marker, at, size)) return false;
                const char* p = bytes(at, size);
                if (!p || !charge(size)) return false;
                out = Value(Value::Data(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + size));
                return true;
            }
            case kASCIIString:
            case kUTF16String: return string(marker, at, out);
            case kUid: {
                uint64_t value = 0;
                // The low nibble is the size less one: 0x81 is followed by two bytes. Unlike
                // integers, odd sizes such as three are accepted.
                if ((marker & 0x0F) > 7 || !unsignedAt(at, (marker & 0x0F) + 1u, value)) return fail("bad UID");
                out = Value(Value::Uid{value});
                return true;
            }
            case kArray:
            case kDictionary: return container(marker, at, index, out, depth);
            default: return fail("an object of unsupported type");
        }
    }

    std::string_view in_;
    std::string error_;
    size_t offsetSize_ = 0, referenceSize_ = 0;
    uint64_t count_ = 0, top_ = 0, tableAt_ = 0;
    // One flag per object number, true for the containers now being read.
    std::vector<bool> onPath_;
    size_t values_ = 0, expanded_ = 0;
};

// --- writing -----------------------------------------------------------------------------------

size_t bytesFor(uint64_t largest) {
    // The narrowest of the four widths that holds the number: 255 takes one byte, 256 two, 70000
    // four.
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFF) return 4;
    return 8;
}

// The marker of an integer object of 1, 2, 4 or 8 bytes.
char integerMarker(size_t size) { return char(kInteger | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)); }

// One object per value and per dictionary key, numbered in the order they are written.
size_t objectCount(const Value& value) {
    // Must count just as write() hands out numbers, since offsets_ gets this size and is indexed
    // by them. Equal values are not shared: each occurrence counts.
    size_t n = 1;
    if (auto array = value.asArray())
        for (const Value& element : *array) n += objectCount(element);
    if (auto dictionary = value.asDictionary())
        for (const auto& entry : *dictionary) n += 1 + objectCount(entry.second);
    return n;
}

// For [true, false], three objects are counted. The booleans go to offsets 8 and 9 and the array,
// as A2 01 02, to offset 10; the table at 13 then holds 0A 08 09, and the trailer brings the whole
// to 48 bytes.
class Writer {
public:
    std::optional<std::string> document(const Value& value, std::string& error) {
        size_t n = objectCount(value);
        referenceSize_ = bytesFor(n);
        offsets_.assign(n, 0);
        out_ = kMagic;
        if (!write(value, 0)) {
            error = error_;
            return std::nullopt;
        }
        uint64_t tableAt = out_.size();
        // Each object starts before the table, so a width that holds the table's own position
        // holds every offset.
        size_t offsetSize = bytesFor(tableAt);
        for (uint64_t offset : offsets_) put(offset, offsetSize);
        out_.append(6, '\0');
        out_ += char(offsetSize);
        out_ += char(referenceSize_);
        put(n, 8);
        put(0, 8);  // the top object is the first
        put(tableAt, 8);
        return std::move(out_);
    }

private:
    void put(uint64_t value, size_t size) {
        for (size_t i = size; i-- > 0;) out_ += char(value >> (8 * i));
    }

    // Counts up to 14 fit in the marker. 15 cannot, as the nibble F announces a separate integer
    // object: a count of 300 becomes the nibble F, then 11 01 2C.
    void marker(uint8_t type, uint64_t count) {
        if (count < 15) {
            out_ += char(type | count);
            return;
        }
        out_ += char(type | 0x0F);
        size_t size = bytesFor(count);
        out_ += integerMarker(size);
        put(count, size);
    }

    void integer(int64_t value) {
        // Negative numbers take the full eight bytes, since shorter integers are read back as
        // unsigned; 200 is written as 10 C8.
        size_t size = value < 0 ? 8 : bytesFor(uint64_t(value));
        out_ += integerMarker(size);
        put(uint64_t(value), size);
    }

    void real(uint8_t type, double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        out_ += char(type);
        put(bits, 8);
    }

    bool string(const std::string& text) {
        bool ascii = true;
        // One character outside ASCII turns the whole string into UTF-16.
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            marker(kASCIIString, text.size());
            out_ += text;
            return true;
        }
        std::vector<char16_t> units;
        for (size_t i = 0; i < text.size();) {
            auto point = Utf8::decodeAt(text, i);
            if (!point) {
                error_ = "a string that is not UTF-8 cannot be written";
                return false;
            }
            char32_t c = point->value;
            if (c >= 0x10000) {
                // Characters above U+FFFF become two units, so the count in the marker is of
                // units, not characters: U+1F600 gives D83D DE00 and counts as two.
                units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                units.push_back(char16_t(c));
            }
            i += point->length;
        }
        marker(kUTF16String, units.size());
        for (char16_t unit : units) put(unit, 2);
        return true;
    }

    // Writes the value's object after those it refers to, and returns its number.
    bool write(const Value& value, int depth) {
        if (depth > PropertyList::kMaxDepth) {
            error_ = "property list nested too deeply";
            return false;
        }
        // The number is taken before the children are written, which makes the top object 0,
        // although its bytes come last.
        const size_t index = next_++;
        std::vector<uint64_t> refs;
        if (auto array = value.asArray()) {
            for (const Value& element : *array) {
                // The child's number is the next one free, and must be noted before the call,
                // which moves next_ past the child and all below it.
                refs.push_back(next_);
                if (!write(element, depth + 1)) return false;
            }
        } else if (auto dictionary = value.asDictionary()) {
            std::vector<uint64_t> values;
            for (const auto& [key, element] : *dictionary) {
                refs.push_back(next_);
                if (!write(Value(key), depth + 1)) return false;
                values.push_back(next_);
                if (!write(element, depth + 1)) return false;
            }
            // Keys and values were written in turn, but the object lists all keys before all
            // values.
            refs.insert(refs.end(), values.begin(), values.end());
        }
        // Taken after the children have been written, for only now does this object's own place
        // begin.
        offsets_[index] = out_.size();
        switch (value.type()) {
            case Value::Type::String: return string(*value.asString());
            case Value::Type::Integer: integer(*value.asInteger()); return true;
            case Value::Type::Unsigned:
                out_ += char(kInteger | 4);  // 16 bytes: the only form for 2^63 and up
                put(0, 8);
                put(*value.asUnsigned(), 8);
                return true;
            case Value::Type::Real: real(kReal | 3, *value.asReal()); return true;
            case Value::Type::Boolean: out_ += char(*value.asBoolean() ? kTrue : kFalse); return true;
            case Value::Type::Date: real(kDate, value.asDate()->secondsSinceReferenceDate); return true;
            case Value::Type::Data:
                marker(kData, value.asData()->size());
                out_.append(reinterpret_cast<const char*>(value.asData()->data()), value.asData()->size());
                return true;
            case Value::Type::Uid: {
                size_t size = bytesFor(value.asUid()->value);
                // Sizes 1, 2, 4 and 8 give the markers 80, 81, 83 and 87.
                out_ += char(kUid | (size - 1));
                put(value.asUid()->value, size);
                return true;
            }
            case Value::Type::Array:
            case Value::Type::Dictionary: {
                bool isArray = value.isArray();
                marker(isArray ? kArray : kDictionary, isArray ? refs.size() : refs.size() / 2);
                for (uint64_t ref : refs) put(ref, referenceSize_);
                return true;
            }
        }
        return false;
    }

    std::string out_;
    std::string error_;
    size_t referenceSize_ = 1;
    size_t next_ = 0;
    std::vector<uint64_t> offsets_;
};

}  // namespace

std::optional<Value> parse(std::string_view bytes, std::string& error) { return Reader(bytes).document(error); }

std::optional<std::string> serialize(const Value& value, std::string& error) { return Writer().document(value, error); }

}  // namespace BinaryPropertyList
