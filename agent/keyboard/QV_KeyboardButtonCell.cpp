#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/foundation/ClassRegistry.h"

void QV_KeyboardButtonCell::registerClass() {
    ClassBuilder<QV_KeyboardButtonCell>("QV_KeyboardButtonCell", "NSButtonCell");
}

std::optional<long> QV_KeyboardButtonCell::modifierState() const {
    long state = modifierState_.load();
    return state == kNoState ? std::nullopt : std::optional<long>(state);
}

void QV_KeyboardButtonCell::setModifierState(std::optional<long> state) {
    // Written on the main thread only: a load sees that nothing changes, and a release store (no
    // locked exchange) publishes a change to readers on other threads.
    long value = state.value_or(kNoState);
    if (modifierState_.load(std::memory_order_relaxed) == value) return;
    modifierState_.store(value, std::memory_order_release);
    // Only whether the picture shows depends on it: a key without one, or one titled with the
    // placeholder space, looks the same either way and is not drawn again (a title change that
    // comes with the state marks the key itself).
    if (picturesHideBehindModifierTitles()) changed();
}

bool QV_KeyboardButtonCell::picturesHideBehindModifierTitles() const {
    return (image() || alternateImage()) && !titleIs(" ");
}

void QV_KeyboardButtonCell::setAppearance(const QV_KeyboardAppearance& appearance) {
    if (appearance_ == appearance) return;
    appearance_ = appearance;
    changed();
}

void QV_KeyboardButtonCell::awakeFromNib() { setModifierState(std::nullopt); }
