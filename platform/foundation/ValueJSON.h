#pragma once
// Property-list values as JSON, for tools and logs that speak JSON: numbers stay numbers (integers
// as integers), dates are seconds since 2001-01-01, data is a lowercase hex string.
#include "platform/foundation/Value.h"

#include <nlohmann/json.hpp>

nlohmann::json toJSON(const Value& value);
nlohmann::json toJSON(const Value::Dictionary& dictionary);
