// QV_KeyboardViewController's key action: from a button's tag to the events of the key map.
#include "agent/AppDelegate.h"
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSWindow.h"

namespace {
// The comparison is strict, so a reading of exactly 0.125 still lets the brightness-down key
// through.
constexpr float kMinimumBrightness = 0.125f;
}

void QV_KeyboardViewController::keyPressed(NSObject* sender) {
    NSView* keyboard = view();
    if (!keyboard || !keyboard->window() || !keyboard->window()->isVisible()) return;
    NSCursor::arrowCursor()->set();
    auto* button = dynamic_cast<NSControl*>(sender);
    if (!button || !hidDevice_) return;

    const KeyMapEntry* entry = keyMapEntry(button->tag());
    if (!entry) {
        button->setState(NSOffState);
        return;
    }
    switch (entry->kind) {
    case KeyKind::Ordinary:
        // Posted before the latches are released, so the key goes out while shift, control and the
        // others are still latched.
        postKeyCode(entry->keyCode);
        // Escape leaves the latches for the key after it.
        if (button->tag() != kEscapeTag) unsetKeysCeptCaps();
        break;
    case KeyKind::TopRow:
        // At the floor the press posts nothing, yet it still uses up the latches like any other
        // key.
        if (button->tag() == kBrightnessDownTag && brightnessIsBelowFloor()) {
            unsetKeysCeptCaps();
            break;
        }
        // Must be asked before unsetKeysCeptCaps, which releases fn. Latched fn picks fnKeyCode;
        // otherwise the special key goes out, or the plain keyCode where the entry has no key
        // type.
        if (fnIsLatched())
            postKeyCode(entry->fnKeyCode);
        else if (entry->keyType != kNoKeyType)
            postSpecialKey(uint8_t(entry->keyType));
        else
            postKeyCode(entry->keyCode);
        unsetKeysCeptCaps();
        break;
    case KeyKind::Eject:
        // With fn latched, eject posts nothing and only releases the latches.
        if (!fnIsLatched()) postSpecialKey(uint8_t(entry->keyType));
        unsetKeysCeptCaps();
        break;
    case KeyKind::Modifier:
        if (const ModifierKey* modifier = modifierKey(button->tag())) modifierKeyPressed(*button, *modifier);
        // Returns past the final setState: a modifier button's state is its latch and has to
        // survive the press.
        return;
    }
    button->setState(NSOffState);
}

void QV_KeyboardViewController::postHotkeyEvent() { unsetKeys(); }

// Down, then up, in one call. hidDevice_ is not checked here; keyPressed has already returned if
// there is none.
void QV_KeyboardViewController::postKeyCode(uint16_t keyCode) {
    hidDevice_->postKeyCodeEvent(keyCode, 1, 0);
    hidDevice_->postKeyCodeEvent(keyCode, 0, 0);
}

void QV_KeyboardViewController::postSpecialKey(uint8_t keyType) {
    hidDevice_->postSystemDefineEvent(keyType, 1);
    hidDevice_->postSystemDefineEvent(keyType, 0);
}

// A failed reading (-1) is below the floor; NaN never is. The setting at 0 skips the question.
bool QV_KeyboardViewController::brightnessIsBelowFloor() const {
    if (canCompletelyDim()) return false;
    return kMinimumBrightness > AppDelegate::currentBrightness();
}

bool QV_KeyboardViewController::fnIsLatched() { return buttonStateForTag(kFnTag) == NSOnState; }
