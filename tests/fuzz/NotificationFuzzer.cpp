// Notifications as any program on the bus may send them: the input chooses the signal's third
// argument (its signature as well as its values, variants nested in variants included) and the
// decoder turns it into user information or refuses it; what it accepts travels again unchanged.
#include "platform/foundation/DistributedNotificationWire.h"
#include "tests/fuzz/FuzzCheck.h"

#include <systemd/sd-bus.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace {

// The input, taken a piece at a time; past its end everything reads as zero.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint64_t number(size_t bytes) {
        uint64_t n = 0;
        for (size_t i = 0; i < bytes; ++i) n = n << 8 | byte();
        return n;
    }
    // Up to the next NUL (or 32 bytes).
    std::string text() {
        std::string s;
        while (at_ < size_ && s.size() < 32) {
            char c = char(byte());
            if (!c) break;
            s += c;
        }
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A complete D-Bus type chosen by the input.
std::string type(Input& in, int depth) {
    static const char basic[] = "ybnqiuxtdsog";
    uint8_t choice = in.byte() % (depth > 6 ? 12 : 16);
    if (choice < 12) return std::string(1, basic[choice]);
    switch (choice) {
        case 12: return "a" + type(in, depth + 1);
        case 13: return "v";
        case 14: return "(" + type(in, depth + 1) + type(in, depth + 1) + ")";
        default: return "a{" + std::string(1, basic[in.byte() % 12]) + type(in, depth + 1) + "}";
    }
}

// Appends one value of the complete type at `signature` (which moves past it).
int append(sd_bus_message* m, const char*& signature, Input& in, int depth) {
    char t = *signature++;
    switch (t) {
        case 'y': { uint8_t v = uint8_t(in.byte()); return sd_bus_message_append_basic(m, t, &v); }
        case 'b': { int v = in.byte() & 1; return sd_bus_message_append_basic(m, t, &v); }
        case 'n': case 'q': { uint16_t v = uint16_t(in.number(2)); return sd_bus_message_append_basic(m, t, &v); }
        case 'i': case 'u': { uint32_t v = uint32_t(in.number(4)); return sd_bus_message_append_basic(m, t, &v); }
        case 'x': case 't': case 'd': { uint64_t v = in.number(8); return sd_bus_message_append_basic(m, t, &v); }
        case 's': { std::string v = in.text(); return sd_bus_message_append_basic(m, t, v.c_str()); }
        case 'o': return sd_bus_message_append_basic(m, t, "/a");
        case 'g': return sd_bus_message_append_basic(m, t, "s");
        case 'v': {
            std::string inner = depth > 8 ? "i" : type(in, depth + 1);
            int r = sd_bus_message_open_container(m, 'v', inner.c_str());
            const char* p = inner.c_str();
            if (r >= 0) r = append(m, p, in, depth + 1);
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
        case 'a': {
            const char* element = signature;
            const char* end = element;
            // The element's type ends where appending one would end: measure it with a dry walk.
            int nesting = 0;
            do {
                if (*end == '(' || *end == '{') ++nesting;
                if (*end == ')' || *end == '}') --nesting;
                ++end;
            } while (nesting > 0 || end[-1] == 'a');
            std::string contents(element, end);
            int r = sd_bus_message_open_container(m, 'a', contents.c_str());
            for (int n = in.byte() % 4; r >= 0 && n > 0; --n) {
                const char* p = contents.c_str();
                r = append(m, p, in, depth + 1);
            }
            signature = end;
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
        case '(':
        case '{': {
            const char* start = signature - 1;
            int nesting = 0;
            const char* end = start;
            do {
                if (*end == '(' || *end == '{') ++nesting;
                if (*end == ')' || *end == '}') --nesting;
                ++end;
            } while (nesting > 0);
            std::string contents(start + 1, end - 1);
            int r = sd_bus_message_open_container(m, t == '(' ? 'r' : 'e', contents.c_str());
            const char* p = contents.c_str();
            while (r >= 0 && *p) r = append(m, p, in, depth + 1);
            signature = end;
            return r < 0 ? r : sd_bus_message_close_container(m);
        }
    }
    return -EINVAL;
}

// A bus object that messages can be made on: started over a socket pair, never connected.
sd_bus* bus() {
    static sd_bus* made = [] {
        int fds[2];
        sd_bus* b = nullptr;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 || sd_bus_new(&b) < 0 ||
            sd_bus_set_fd(b, fds[0], fds[0]) < 0 || sd_bus_start(b) < 0)
            std::abort();
        return b;
    }();
    return made;
}

sd_bus_message* sealedSignal(const std::function<int(sd_bus_message*)>& arguments) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(bus(), &m, DistributedNotificationWire::kObjectPath,
                                  DistributedNotificationWire::kInterface, DistributedNotificationWire::kMember) < 0)
        std::abort();
    if (arguments(m) < 0 || sd_bus_message_seal(m, 1, 0) < 0 || sd_bus_message_rewind(m, true) < 0) {
        sd_bus_message_unref(m);
        return nullptr;
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // Mostly the signature the decoder wants, (s, s, a{sv}), sometimes any other third argument.
    std::string third = in.byte() % 4 ? "a{sv}" : type(in, 0);
    sd_bus_message* m = sealedSignal([&](sd_bus_message* message) {
        std::string name = in.text(), object = in.text();
        int r = sd_bus_message_append(message, "ss", name.c_str(), object.c_str());
        const char* p = third.c_str();
        return r < 0 ? r : append(message, p, in, 0);
    });
    if (!m) return 0;  // the bus refused to build it (a string that is not UTF-8, say)
    std::string reason;
    auto read = DistributedNotificationWire::read(m, reason);
    sd_bus_message_unref(m);
    require(read.has_value() || !reason.empty(), "a refusal gives a reason");
    if (!read) return 0;

    sd_bus_message* again = sealedSignal([&](sd_bus_message* message) { return DistributedNotificationWire::append(message, *read); });
    require(again != nullptr, "what was read can be sent again", read->name);
    auto reread = DistributedNotificationWire::read(again, reason);
    sd_bus_message_unref(again);
    require(reread.has_value(), "what we send is read", reason);
    // Compared as text: NaN is unequal to itself as a value.
    require(reread->name == read->name && reread->object == read->object &&
                Value(reread->userInfo).description() == Value(read->userInfo).description(),
            "it travels unchanged", Value(read->userInfo).description());
    return 0;
}
