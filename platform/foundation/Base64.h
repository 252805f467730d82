#pragma once
// Base64 (the standard alphabet, with padding): how window pictures travel inside the one-line JSON
// answers of a control socket, and data inside XML property lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string base64Encode(const std::vector<uint8_t>& bytes);
// nullopt for text that is not whole, padded base64 (a stray character, a wrong length).
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
