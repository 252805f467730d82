#pragma once
// The keyboard layouts the virtual machine can type with: US (its own, the default), German and
// French, as a small table of what the character keys type at each level (plain, shift, option,
// shift-option), dead keys as their accents. A level a key lacks types what the level below types;
// caps lock gives a letter's capital.
#include "platform/carbon/TextInputBackend.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VirtualKeyboardLayouts {

inline constexpr std::string_view kDefault = "us";

// The layout of that name ("us", "de", "fr"), or nullptr.
std::shared_ptr<const UCKeyboardLayout> named(std::string_view name);
// Its name as the desktop shows it ("German"); empty for an unknown name.
std::string localizedName(std::string_view name);
// Every name, in the table's order.
std::vector<std::string> names();

}  // namespace VirtualKeyboardLayouts
