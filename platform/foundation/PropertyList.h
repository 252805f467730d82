#pragma once
// Property-list files and data, XML and binary ("bplist00"), as other programs write them: every
// value a Value can hold comes back exactly (strings and keys with NUL, integers up to 2^64 - 1,
// dates of any year, UIDs), and a value that a format cannot hold is refused at the write, so no
// file we write is one that another reader rejects.
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace PropertyList {

enum class Format { XML, Binary };

// Containers nested deeper than this are refused (outside input must not exhaust the stack).
inline constexpr int kMaxDepth = 512;

// Parses XML or binary property-list bytes and says which format they were in. Bad input,
// and anything a Value cannot hold (an integer beyond 64 bits, a string that is not Unicode),
// gives nullopt and, when asked, a reason; it never crashes.
std::optional<Value> parse(std::string_view bytes, std::string* error = nullptr, Format* format = nullptr);

// The keys of the dictionary entries a reader wants.
using KeptKeys = std::function<bool(std::string_view key)>;
// As parse, for a reader that walks a few paths of a large document (a hardware report): an XML
// document's dictionaries keep only the entries whose keys `kept` accepts, so the tree built is the
// part that is read. What is dropped is checked as fully as parse checks it: the same bytes are
// refused. A binary document is parsed whole.
std::optional<Value> parseKeeping(std::string_view bytes, const KeptKeys& kept, std::string* error = nullptr);
// The value in the format; nullopt with the reason when the format cannot hold it. XML 1.0 holds
// no string or key that is not UTF-8 or that has a control character other than tab, line feed and
// carriage return (NUL included), no date outside the years 1 to 9999; binary holds every value.
std::optional<std::string> serialize(const Value& value, Format format = Format::XML, std::string* error = nullptr);

// Whole-file helper. Reading a missing or damaged file gives nullopt and the reason.
std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);

}  // namespace PropertyList
