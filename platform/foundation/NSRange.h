#pragma once
// A range of a string or array: a location and a length, in the string's UTF-16 units as the
// platform counts them.
#include <cstddef>

struct NSRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(size_t location, size_t length) { return {location, length}; }
inline size_t NSMaxRange(const NSRange& r) { return r.location + r.length; }
