#pragma once
// Preferences services: one property-list file per application domain and user, shared between
// processes. Reads see other processes' synchronised writes without synchronising; this process's
// unsynchronised writes win until CFPreferencesAppSynchronize merges them into the file.
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using CFStringRef = std::string_view;
using CFIndex = long;
using Boolean = bool;

// The current user, any host: the only scope the system uses.
inline constexpr CFStringRef kCFPreferencesCurrentUser = "kCFPreferencesCurrentUser";
inline constexpr CFStringRef kCFPreferencesAnyHost = "kCFPreferencesAnyHost";

// Domains are plain reverse-domain names ("com.quorva.quorprefs"); any other name (slashes, "..",
// empty) is refused: reads give nothing, writes and synchronising do nothing. Thread-safe.

// The value under the key, or nullopt when it is missing (or the domain name is refused).
std::optional<Value> CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

// Integers, reals (truncated), booleans and strings holding a whole integer convert; anything else
// gives 0 with *keyExistsAndHasValidFormat false. The flag may be null.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);
// Booleans, numbers (nonzero is true) and the strings "yes", "no", "true", "false" (any case) or a
// whole integer convert; anything else gives false with the flag false.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);

// nullopt removes the key. Takes effect in this process at once, in the file at the next synchronise.
void CFPreferencesSetAppValue(CFStringRef key, std::optional<Value> value, CFStringRef applicationID);

// Merges this process's pending changes into the file under a lock and reloads. False on failure.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

// The keys the domain holds for this process (file plus unsynchronised changes), sorted.
std::vector<std::string> CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef userName,
                                                  CFStringRef hostName);
