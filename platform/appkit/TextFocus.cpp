/*
 * Turns the backend's focus reports into local notifications and reads such notifications back.
 * While following is on, the backend calls post, which packs each new state into a dictionary;
 * stateOf unpacks one again and checks what it finds. The following flag and the last posted state
 * sit in one process-wide record shared by setFollowing and post.
 */
#include "platform/appkit/TextFocus.h"

#include "platform/backend/BackendSlot.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <cmath>
#include <string>

namespace {

constinit BackendSlot<TextFocusBackend> backendSlot{&Backend::textFocus};

struct Following {
    bool on = false;
    std::optional<TextFocusState> last;  // the last state posted since following began
};

Following& following() {
    static auto* state = new Following;
    return *state;
}

void post(const TextFocusState& state) {
    Following& f = following();
    // The flag is tested as well, so a report that still arrives after following stopped posts
    // nothing.
    if (!f.on || f.last == state) return;
    f.last = state;
    Value::Dictionary userInfo{{std::string(TextFocusEditableKey), Value(state.editable)}};
    if (state.frame) {
        const NSRect& r = *state.frame;
        userInfo[std::string(TextFocusFrameKey)] =
            Value(Value::Array{Value(r.origin.x), Value(r.origin.y), Value(r.size.width), Value(r.size.height)});
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(std::string(TextFocusDidChangeNotification), nullptr,
                                                                std::move(userInfo));
}

std::optional<NSRect> frameOf(const Value* value) {
    const Value::Array* numbers = value ? value->asArray() : nullptr;
    if (!numbers || numbers->size() != 4) return std::nullopt;
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        auto number = (*numbers)[i].doubleValue();
        // A boolean is refused even if doubleValue yields a number for it.
        if (!number || !std::isfinite(*number) || (*numbers)[i].isBoolean()) return std::nullopt;
        n[i] = *number;
    }
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return NSMakeRect(n[0], n[1], n[2], n[3]);
}

}  // namespace

TextFocusBackend& TextFocusBackend::current() { return backendSlot.current(); }

void TextFocusBackend::install(TextFocusBackend* backend) { backendSlot.install(backend); }

void TextFocus::setFollowing(bool on) {
    Following& f = following();
    if (f.on == on) return;
    f.on = on;
    // With the last state forgotten, the first report after a restart is posted even if it equals
    // the last one before the stop. Flag and state are set before the handler goes in, so a
    // backend may report at once.
    f.last.reset();
    if (on)
        TextFocusBackend::current().setTextFocusHandler(post);
    else
        TextFocusBackend::current().setTextFocusHandler(nullptr);
}

bool TextFocus::isFollowing() { return following().on; }

std::optional<TextFocusState> TextFocus::stateOf(const NSNotification& notification) {
    const Value::Dictionary* info = notification.userInfo();
    if (!info) return std::nullopt;
    auto editable = info->find(std::string(TextFocusEditableKey));
    if (editable == info->end() || !editable->second.asBoolean()) return std::nullopt;
    auto frame = info->find(std::string(TextFocusFrameKey));
    // A missing or malformed frame only leaves the frame empty; the editable flag still counts.
    return TextFocusState{*editable->second.asBoolean(), frameOf(frame == info->end() ? nullptr : &frame->second)};
}
