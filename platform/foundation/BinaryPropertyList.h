#pragma once
// The binary form of property lists ("bplist00"), as PropertyList reads and writes it: integers
// of 1 to 16 bytes, 32- and 64-bit reals, dates as 64-bit reals, ASCII and UTF-16 strings, data,
// UIDs, arrays and dictionaries. Offsets, lengths and references are checked against the file, a
// container that holds itself is refused, and so is a file whose shared objects would expand
// beyond a sane size.
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace BinaryPropertyList {

inline constexpr std::string_view kMagic = "bplist00";

std::optional<Value> parse(std::string_view bytes, std::string& error);
std::optional<std::string> serialize(const Value& value, std::string& error);

}  // namespace BinaryPropertyList
