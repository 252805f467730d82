#pragma once
// The wire format of distributed notifications on the session bus, so that any program can speak
// it: signal "Posted" on object path /com/quorva/DistributedNotifications, interface
// com.quorva.DistributedNotifications, arguments (s name, s object, a{sv} userInfo), an empty
// object string for none. Values travel as variants: integer x (t from 2^63 up), real d, boolean b,
// string s, data ay, date d (seconds since 2001-01-01, so it arrives as a real), array av,
// dictionary a{sv}; a UID does not travel.
// Reading is liberal: every integer type (y n q i u x t) is an integer, arrays and dictionaries of
// plain element types (as, a{si}, ...) are accepted as well as variants.
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

struct sd_bus_message;

namespace DistributedNotificationWire {

inline constexpr const char* kObjectPath = "/com/quorva/DistributedNotifications";
inline constexpr const char* kInterface = "com.quorva.DistributedNotifications";
inline constexpr const char* kMember = "Posted";

// What a receiver accepts; anything beyond is dropped whole.
inline constexpr int kMaxDepth = 32;                 // nested arrays, dictionaries and variants
inline constexpr size_t kMaxPayloadBytes = 1 << 20;  // strings and data, 8 per number
inline constexpr size_t kMaxElements = 10000;        // values in the whole user information

struct Notification {
    std::string name;
    std::string object;  // empty: none
    Value::Dictionary userInfo;
};

// Appends the three arguments to a new signal message. A negative errno when a value cannot be
// carried (a string that is not UTF-8 or holds a NUL, a UID).
int append(sd_bus_message* message, const Notification& notification);

// Reads a received signal; nullopt and the reason when it is malformed or beyond the limits.
std::optional<Notification> read(sd_bus_message* message, std::string& reason);

}  // namespace DistributedNotificationWire
