#pragma once
// The XML form of property lists, as PropertyList reads and writes it. The reader takes XML 1.0
// as other writers make it (a prolog, a document type, comments, CDATA, character references,
// any line ends); the writer makes nothing that a conforming reader could refuse.
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace XMLPropertyList {

// With `kept`, only the dictionary entries whose keys it accepts (PropertyList::parseKeeping).
std::optional<Value> parse(std::string_view bytes, std::string& error, const PropertyList::KeptKeys* kept = nullptr);
std::optional<std::string> serialize(const Value& value, std::string& error);

}  // namespace XMLPropertyList
