#pragma once
// A key combination as a user writes it ("cmd+shift+m", "ctrl+f5"): modifier names joined by '+',
// then one key. The key is a virtual key code of the ANSI layout; the modifiers are the
// device-independent flag masks.
#include <cstdint>
#include <optional>
#include <string>

struct KeyCombination {
    uint16_t keyCode = 0;
    uint32_t flags = 0;
};

std::optional<KeyCombination> parseKeyCombination(const std::string& text);
