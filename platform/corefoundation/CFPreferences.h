#pragma once
// Preferences services: one property-list file per application domain and user, shared between
// processes. Reads see other processes' synchronised writes without synchronising; this process's
// unsynchronised writes win until CFPreferencesAppSynchronize merges them into the file.
#include "platform/foundation/Value.h"

#include <optional>
#include <string_view>

using CFStringRef = std::string_view;
using CFIndex = long;
using Boolean = bool;

// The current user, any host: the only scope the system uses.
inline constexpr CFStringRef kCFPreferencesCurrentUser = "kCFPreferencesCurrentUser";
inline constexpr CFStringRef kCFPreferencesAnyHost = "kCFPreferencesAnyHost";

// The value under the key, or nullopt when it is missing (or the domain name is refused).
std::optional<Value> CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

// Integers, reals (truncated), booleans and strings holding a whole integer convert; anything else
// gives 0 with *keyExistsAndHasValidFormat false. The flag may be null.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);

// nullopt removes the key. Takes effect in this process at once, in the file at the next synchronise.
void CFPreferencesSetAppValue(CFStringRef key, std::optional<Value> value, CFStringRef applicationID);

// Merges this process's pending changes into the file under a lock and reloads. False on failure.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);
