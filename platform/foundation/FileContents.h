#pragma once
// A whole file's bytes, read with plain system calls: a file stream would set up the C++ library's
// locale machinery at its first use, most of that library's pages, for a process that never
// formats a number through it.
#include <optional>
#include <string>

// nullopt when the file cannot be opened or read (errno says why).
std::optional<std::string> readFileContents(const std::string& path);
