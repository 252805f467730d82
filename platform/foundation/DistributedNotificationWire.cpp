/*
 * Turns a Notification into the arguments of an sd-bus message and back. Writing is a pair of
 * mutually recursive functions that open a container, append its contents and close it, passing
 * the first negative errno up. Reading checks the signature, copies name and object, then lets one
 * Reader walk the user information recursively with the message's own read cursor, so the calls
 * must follow the order of the data. The Reader carries the running totals and the first failure
 * reason for the whole walk. The limits are applied on reading, before a value is kept.
 */
#include "platform/foundation/DistributedNotificationWire.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace DistributedNotificationWire {
namespace {

// Declared ahead because dictionaries and variants nest in each other: appendDictionary calls this
// for an entry's value, and this calls appendDictionary back.
int appendVariant(sd_bus_message* m, const Value& value);

// A bus string ends at its first NUL: one that holds a NUL cannot travel whole.
int appendString(sd_bus_message* m, const std::string& s) {
    if (s.find('\0') != std::string::npos) return -EINVAL;
    return sd_bus_message_append_basic(m, 's', s.c_str());
}

// r holds the first error, and the loop and the later steps stop at it. The containers then stay
// open, so after a negative result the message must be dropped.
int appendDictionary(sd_bus_message* m, const Value::Dictionary& dictionary) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (auto it = dictionary.begin(); r >= 0 && it != dictionary.end(); ++it) {
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = appendString(m, it->first);
        if (r >= 0) r = appendVariant(m, it->second);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    return r < 0 ? r : sd_bus_message_close_container(m);
}

int appendVariant(sd_bus_message* m, const Value& value) {
    switch (value.type()) {
        case Value::Type::String: {
            int r = sd_bus_message_open_container(m, 'v', "s");
            if (r >= 0) r = appendString(m, *value.asString());
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
        // In sd_bus_message_append a "v" takes the content's signature and then the content, so
        // these one-line cases need no container calls.
        case Value::Type::Integer: return sd_bus_message_append(m, "v", "x", *value.asInteger());
        case Value::Type::Unsigned: return sd_bus_message_append(m, "v", "t", *value.asUnsigned());
        case Value::Type::Real: return sd_bus_message_append(m, "v", "d", *value.asReal());
        case Value::Type::Boolean: return sd_bus_message_append(m, "v", "b", int(*value.asBoolean()));
        case Value::Type::Date:
            return sd_bus_message_append(m, "v", "d", value.asDate()->secondsSinceReferenceDate);
        case Value::Type::Data: {
            // Opened by hand because sd_bus_message_append would want every byte of an array as an
            // argument of its own.
            int r = sd_bus_message_open_container(m, 'v', "ay");
            if (r >= 0) r = sd_bus_message_append_array(m, 'y', value.asData()->data(), value.asData()->size());
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
        case Value::Type::Uid: return -EINVAL;  // an archive's reference means nothing to another process
        case Value::Type::Array: {
            // Each element gets its own variant, which lets one array mix types: [1, "a"] travels
            // as an av holding an x and an s. An empty array still writes both containers.
            int r = sd_bus_message_open_container(m, 'v', "av");
            if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
            for (auto it = value.asArray()->begin(); r >= 0 && it != value.asArray()->end(); ++it)
                r = appendVariant(m, *it);
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
        case Value::Type::Dictionary: {
            int r = sd_bus_message_open_container(m, 'v', "a{sv}");
            if (r >= 0) r = appendDictionary(m, *value.asDictionary());
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
    }
    return -EINVAL;
}

// Reads one value of whatever type comes next, within the limits.
class Reader {
public:
    explicit Reader(sd_bus_message* m) : m_(m) {}
    std::string reason;

    bool dictionary(const char* contents, Value::Dictionary& out, int depth) {
        // contents is "{s<type>}"
        if (std::strncmp(contents, "{s", 2) != 0) return fail("dictionary keys are not strings");
        // Strips the outer braces to get the signature of one entry: "{sv}" gives "sv", "{sa{sv}}"
        // gives "sa{sv}".
        std::string entry(contents + 1, std::strlen(contents) - 2);
        if (!enter('a', contents, depth)) return false;
        for (;;) {
            // 0 means that no entry is left, so an empty dictionary ends on the first turn.
            int r = sd_bus_message_enter_container(m_, 'e', entry.c_str());
            if (r < 0) return fail("unreadable dictionary entry");
            if (r == 0) break;
            const char* key = nullptr;
            // When the key breaks a limit, charge has already set the reason and "bad key" does
            // not replace it.
            if (sd_bus_message_read_basic(m_, 's', &key) < 0 || !charge(std::strlen(key))) return fail("bad key");
            Value element;
            if (!value(element, depth + 1)) return false;
            if (sd_bus_message_exit_container(m_) < 0) return fail("unreadable dictionary entry");
            // A key that is sent twice keeps its last value.
            out.insert_or_assign(key, std::move(element));
        }
        return leave();
    }

    bool value(Value& out, int depth) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(m_, &type, &contents) <= 0) return fail("missing value");
        // A flat 8 for each value, variant wrappers included; strings and data add their length on
        // top.
        if (!charge(8)) return false;
        switch (type) {
            case 'y': return integer<uint8_t>(type, out);
            case 'n': return integer<int16_t>(type, out);
            case 'q': return integer<uint16_t>(type, out);
            case 'i': return integer<int32_t>(type, out);
            case 'u': return integer<uint32_t>(type, out);
            case 'x': return integer<int64_t>(type, out);
            case 't': {
                // Read apart from the other integers because values from 2^63 up do not fit the
                // int64_t those are widened to.
                uint64_t v = 0;
                if (sd_bus_message_read_basic(m_, 't', &v) < 0) return fail("unreadable integer");
                out = Value(static_cast<unsigned long long>(v));
                return true;
            }
            case 'd': {
                double v = 0;
                if (sd_bus_message_read_basic(m_, 'd', &v) < 0) return fail("unreadable real");
                out = Value(v);
                return true;
            }
            case 'b': {
                // sd-bus stores a boolean through a pointer to int, so a bool here would be
                // overrun.
                int v = 0;
                if (sd_bus_message_read_basic(m_, 'b', &v) < 0) return fail("unreadable boolean");
                out = Value(v != 0);
                return true;
            }
            case 's': {
                const char* v = nullptr;
                if (sd_bus_message_read_basic(m_, 's', &v) < 0) return fail("unreadable string");
                if (!charge(std::strlen(v))) return false;
                out = Value(std::string(v));
                return true;
            }
            case 'v': {
                if (!enter('v', contents, depth)) return false;
                return value(out, depth + 1) && leave();
            }
            case 'a': return array(contents, out, depth);
            default: return fail(std::string("unsupported type '") + type + "'");
        }
    }

private:
    // T must have the width that type stands for, since sd-bus writes that many bytes into v: 'n'
    // goes with int16_t. The types passed here all fit int64_t without loss.
    template <class T>
    bool integer(char type, Value& out) {
        T v{};
        if (sd_bus_message_read_basic(m_, type, &v) < 0) return fail("unreadable integer");
        out = Value(int64_t(v));
        return true;
    }

    bool array(const char* contents, Value& out, int depth) {
        // Bytes are taken as one block of Data, so 5000 bytes add two charges to the element
        // count, not 5000.
        if (std::strcmp(contents, "y") == 0) {
            const void* bytes = nullptr;
            size_t size = 0;
            if (sd_bus_message_read_array(m_, 'y', &bytes, &size) < 0) return fail("unreadable data");
            if (!charge(size)) return false;
            auto begin = static_cast<const uint8_t*>(bytes);
            out = Value(Value::Data(begin, begin + size));
            return true;
        }
        if (contents[0] == '{') {
            Value::Dictionary entries;
            if (!dictionary(contents, entries, depth)) return false;
            out = Value(std::move(entries));
            return true;
        }
        if (!enter('a', contents, depth)) return false;
        Value::Array elements;
        for (;;) {
            // false asks about the current container only. Plain elements, as in "ai", have no
            // container whose entering would report the end, so it is asked for before each one.
            int end = sd_bus_message_at_end(m_, false);
            if (end < 0) return fail("unreadable array");
            if (end > 0) break;
            Value element;
            if (!value(element, depth + 1)) return false;
            elements.push_back(std::move(element));
        }
        out = Value(std::move(elements));
        return leave();
    }

    // The top dictionary is entered at depth 0, the variant of an entry at 1, an array inside it
    // at 2, that array's variants at 3. Each nested av or a{sv} thus uses two levels, and with a
    // limit of 32 the deepest such container is entered at 30.
    bool enter(char type, const char* contents, int depth) {
        if (depth >= kMaxDepth) return fail("nested too deeply");
        if (sd_bus_message_enter_container(m_, type, contents) <= 0) return fail("unreadable container");
        return true;
    }
    // sd-bus refuses to leave a container that still has unread data, so this must follow the
    // reading of the whole content.
    bool leave() { return sd_bus_message_exit_container(m_) >= 0 || fail("unreadable container"); }

    // Counts calls, not just values. The entry "ab" -> variant "hello" charges 2 for the key, 8
    // for the variant, 8 for the string and 5 for its text: 23 bytes and 4 elements.
    bool charge(size_t bytes) {
        payload_ += bytes;
        if (++elements_ > kMaxElements) return fail("too many values");
        if (payload_ > kMaxPayloadBytes) return fail("payload too large");
        return true;
    }
    // Returns false so that callers can fail in one expression. The first reason stays, so the
    // innermost cause survives while the recursion unwinds.
    bool fail(std::string why) {
        if (reason.empty()) reason = std::move(why);
        return false;
    }

    sd_bus_message* m_;
    size_t payload_ = 0;
    size_t elements_ = 0;
};

}  // namespace

int append(sd_bus_message* message, const Notification& notification) {
    int r = appendString(message, notification.name);
    if (r >= 0) r = appendString(message, notification.object);
    return r < 0 ? r : appendDictionary(message, notification.userInfo);
}

std::optional<Notification> read(sd_bus_message* message, std::string& reason) {
    const char* signature = sd_bus_message_get_signature(message, true);
    // Only the start is compared, so a{sv}, a{ss} and a{si} all pass; arguments after the
    // dictionary are caught by the last check below.
    if (!signature || std::strncmp(signature, "ssa{s", 5) != 0) {
        reason = std::string("wrong signature (") + (signature ? signature : "") + ")";
        return std::nullopt;
    }
    Notification n;
    const char* name = nullptr;
    const char* object = nullptr;
    // An empty name is refused, while an empty object is valid and means none.
    if (sd_bus_message_read(message, "ss", &name, &object) < 0 || !*name) {
        reason = "no name";
        return std::nullopt;
    }
    // Counted apart from the Reader, whose total starts at 0 for the user information, so each
    // part may use the full limit.
    if (std::strlen(name) + std::strlen(object) > kMaxPayloadBytes) {
        reason = "payload too large";
        return std::nullopt;
    }
    n.name = name;
    n.object = object;
    Reader reader(message);
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, &type, &contents) <= 0 || type != 'a' ||
        !reader.dictionary(contents, n.userInfo, 0)) {
        reason = reader.reason.empty() ? "no user information" : reader.reason;
        return std::nullopt;
    }
    // true asks about the whole message, not just the current container.
    if (sd_bus_message_at_end(message, true) <= 0) {
        reason = "extra arguments";
        return std::nullopt;
    }
    return n;
}

}  // namespace DistributedNotificationWire
