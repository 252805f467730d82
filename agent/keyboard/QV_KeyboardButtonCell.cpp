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
    if (modifierState_.exchange(state.value_or(kNoState)) == state.value_or(kNoState)) return;
    // Whether the picture shows depends on it.
    changed();
}

void QV_KeyboardButtonCell::setAppearance(const QV_KeyboardAppearance& appearance) {
    if (appearance_ == appearance) return;
    appearance_ = appearance;
    changed();
}

void QV_KeyboardButtonCell::awakeFromNib() { setModifierState(std::nullopt); }
