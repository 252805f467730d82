#pragma once
// The one mapping for the platform's absolute paths (/usr/libexec/authopen, /Library/...): unchanged
// when QUORVA_SYSTEM_ROOT is unset or empty, else placed under that root. Read at every call.
#include <string>
#include <string_view>

// A relative path is no system path and comes back unchanged.
std::string systemPath(std::string_view absolutePath);
