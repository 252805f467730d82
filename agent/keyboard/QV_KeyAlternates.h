#pragma once
// The long-press alternates of the on-screen keyboard's keys, as the agent's resources list them
// (LongPressAlternates.plist: a dictionary from the character a key types to the array of the
// characters it offers, in the order they show). Keyed by character, not by key, so they follow
// the titles of whatever layout the keys show.
#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class NSBundle;

class QV_KeyAlternates {
public:
    QV_KeyAlternates() = default;  // none

    static constexpr size_t kMaximumAlternates = 10;  // a row that fits above a key of the panel
    static constexpr size_t kMaximumLength = 32;      // bytes of one alternate

    // nullopt, with the reason, for anything but a dictionary of arrays of 1 to kMaximumAlternates
    // texts of 1 to kMaximumLength bytes.
    static std::optional<QV_KeyAlternates> fromPropertyList(const Value& list, std::string* error);
    // The bundle's LongPressAlternates.plist; without one, or with a damaged one, there are none
    // and one line on standard error says why.
    static QV_KeyAlternates fromBundle(const NSBundle& bundle);

    // The alternates of a character; empty for one without.
    const std::vector<std::string>& of(const std::string& character) const;

private:
    std::map<std::string, std::vector<std::string>> alternates_;
};
