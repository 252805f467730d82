#pragma once
// Property-list files and data, XML and binary, through libplist.
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace PropertyList {

enum class Format { XML, Binary };

// Parses XML or binary property-list bytes. Bad input gives nullopt and, when asked, a reason;
// it never crashes.
std::optional<Value> parse(std::string_view bytes, std::string* error = nullptr);

std::string serialize(const Value& value, Format format = Format::XML);

// Whole-file helpers. Reading a missing or damaged file gives nullopt and the reason.
std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);

}  // namespace PropertyList
