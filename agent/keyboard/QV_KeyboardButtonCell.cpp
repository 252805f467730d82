#include "agent/keyboard/QV_KeyboardButtonCell.h"

#include "platform/foundation/ClassRegistry.h"

void QV_KeyboardButtonCell::registerClass() {
    ClassBuilder<QV_KeyboardButtonCell>("QV_KeyboardButtonCell", "NSButtonCell");
}

std::optional<long> QV_KeyboardButtonCell::modifierState() const {
    std::lock_guard lock(mutex_);
    return modifierState_;
}

void QV_KeyboardButtonCell::setModifierState(std::optional<long> state) {
    {
        std::lock_guard lock(mutex_);
        if (state == modifierState_) return;
        modifierState_ = state;
    }
    // Whether the picture shows depends on it.
    changed();
}

void QV_KeyboardButtonCell::awakeFromNib() { setModifierState(std::nullopt); }
