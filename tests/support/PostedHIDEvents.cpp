/*
 * Builds expected HID posts, converts them to the form a backend takes, and renders expected and
 * recorded posts as text. Both describe overloads end in the same formatter, so posts that agree
 * give identical strings. The expected side first fills a zeroed event record, which lets the
 * formatter treat it just like a recorded one.
 */
#include "tests/support/PostedHIDEvents.h"

#include <cstdio>
#include <cstring>

// The repeat field keeps its default of 0; a test that expects an autorepeat has to set it on the
// result.
ExpectedPost keyDown(uint16_t keyCode, IOOptionBits flags) {
    return {.type = NX_KEYDOWN, .keyCode = keyCode, .flags = flags, .options = kIOHIDSetGlobalEventFlags};
}

ExpectedPost keyUp(uint16_t keyCode, IOOptionBits flags) {
    return {.type = NX_KEYUP, .keyCode = keyCode, .flags = flags, .options = kIOHIDSetGlobalEventFlags};
}

ExpectedPost flagsChanged(uint16_t keyCode, IOOptionBits flags) {
    return {.type = NX_FLAGSCHANGED, .keyCode = keyCode, .flags = flags, .options = kIOHIDSetGlobalEventFlags};
}

// data1 carries the key type in its upper 16 bits and the state below: type 3 gives 0x00030A00 for
// down and 0x00030B00 for up. Flags and options stay 0, unlike in the key posts.
ExpectedPost auxKey(uint8_t keyType, bool down) {
    return {.type = NX_SYSDEFINED,
            .subType = NX_SUBTYPE_AUX_CONTROL_BUTTONS,
            .data1 = (uint32_t(keyType) << 16) | (down ? 0x0A00u : 0x0B00u),
            .data2 = 0xFFFFFFFFu};
}

ExpectedPost ejectKey() { return {.type = NX_SYSDEFINED, .subType = NX_SUBTYPE_EJECT_KEY}; }

// atOrigin makes describe() expect (0, 0) instead of the mouse location.
ExpectedPost nullEvent(IOOptionBits flags) {
    return {.type = NX_NULLEVENT, .flags = flags, .options = kIOHIDSetGlobalEventFlags, .atOrigin = true};
}

// atOrigin is not carried over; the location keeps the event's default.
PostedHIDEvent asPosted(const ExpectedPost& post) {
    PostedHIDEvent event;
    event.type = post.type;
    event.dataVersion = kNXEventDataVersion;
    event.flags = post.flags;
    event.options = post.options;
    // The compound and key records share storage in the event union, so just the one that fits the
    // type is filled. A null event takes the key branch and writes zeros.
    if (post.type == NX_SYSDEFINED) {
        event.data.compound.subType = post.subType;
        event.data.compound.misc.L[0] = int32_t(post.data1);
        event.data.compound.misc.L[1] = int32_t(post.data2);
    } else {
        event.data.key.keyCode = post.keyCode;
        event.data.key.repeat = post.repeat;
    }
    return event;
}

std::vector<PostedHIDEvent> asPosted(const std::vector<ExpectedPost>& posts) {
    std::vector<PostedHIDEvent> events;
    for (const ExpectedPost& post : posts) events.push_back(asPosted(post));
    return events;
}

namespace {

std::string line(UInt32 type, const NXEventData& data, UInt32 version, IOOptionBits flags, IOOptionBits options,
                 IOGPoint at) {
    char text[256];
    // The fields that get printed are cleared in this copy, so whatever is still nonzero
    // afterwards is something the text would not show.
    NXEventData rest = data;
    switch (type) {
    case NX_KEYDOWN:
    case NX_KEYUP:
    case NX_FLAGSCHANGED:
        std::snprintf(text, sizeof text, "type %u keyCode %u repeat %d", type, data.key.keyCode, data.key.repeat);
        rest.key.keyCode = 0;
        rest.key.repeat = 0;
        break;
    case NX_SYSDEFINED:
        // The signed words are printed as unsigned hex, so a data2 of -1 reads 0xffffffff, as
        // auxKey() wrote it.
        std::snprintf(text, sizeof text, "type %u subType %d data1 0x%08x data2 0x%08x", type, data.compound.subType,
                      uint32_t(data.compound.misc.L[0]), uint32_t(data.compound.misc.L[1]));
        rest.compound.subType = 0;
        rest.compound.misc.L[0] = 0;
        rest.compound.misc.L[1] = 0;
        break;
    // No record field is printed for other types, so a single nonzero record byte is enough to add
    // the note at the end.
    default:
        std::snprintf(text, sizeof text, "type %u", type);
        break;
    }
    static const NXEventData zero{};
    std::string out = text;
    std::snprintf(text, sizeof text, " flags 0x%x options %u at (%d, %d) version %u", flags, options, at.x, at.y,
                  version);
    out += text;
    if (std::memcmp(&rest, &zero, sizeof zero) != 0) out += " with other record bytes set";
    return out;
}

}  // namespace

std::vector<std::string> describe(const std::vector<ExpectedPost>& posts, IOGPoint mouse) {
    std::vector<std::string> lines;
    for (const auto& p : posts) {
        NXEventData data{};
        if (p.type == NX_SYSDEFINED) {
            data.compound.subType = p.subType;
            data.compound.misc.L[0] = SInt32(p.data1);
            data.compound.misc.L[1] = SInt32(p.data2);
        } else if (p.type != NX_NULLEVENT) {
            data.key.keyCode = p.keyCode;
            data.key.repeat = p.repeat;
        }
        // Expected posts take their place from the caller, while recorded ones below bring their
        // own location.
        lines.push_back(line(p.type, data, kNXEventDataVersion, p.flags, p.options, p.atOrigin ? IOGPoint{} : mouse));
    }
    return lines;
}

std::vector<std::string> describe(const std::vector<PostedHIDEvent>& posts) {
    std::vector<std::string> lines;
    for (const auto& p : posts) lines.push_back(line(p.type, p.data, p.dataVersion, p.flags, p.options, p.location));
    return lines;
}
