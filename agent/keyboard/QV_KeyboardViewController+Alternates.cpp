// QV_KeyboardViewController's long-press alternates: which a held key offers, its popup, and the
// alternate typed as text when the pointer comes up over it.
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyAlternatesPopup.h"
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "shared/settings/Quorprefs.h"

std::vector<std::string> QV_KeyboardViewController::alternatesOfKey(const QV_KeyboardButton& key) const {
    using namespace quorprefs;
    const KeyMapEntry* entry = keyMapEntry(key.tag());
    if (!entry || entry->kind != KeyKind::Ordinary || !hidDevice_) return {};
    // With command, control or fn latched the key is a shortcut or a function key, not a character.
    if (hidDevice_->currFlagState() & ~(NX_SHIFTMASK | NX_ALTERNATEMASK)) return {};
    // A key that offers none (most of the keyboard, space and delete among them) types without
    // waiting for the setting to be read.
    const std::vector<std::string>& offered = keyAlternates_.of(key.title());
    if (offered.empty()) return {};
    if (getUnsignedIntFromKey(kLongPressAlternates, kDomain, kLongPressAlternatesFallback) == 0) return {};
    return offered;
}

void QV_KeyboardViewController::showAlternates(QV_KeyboardButton& key, const std::vector<std::string>& alternates) {
    NSView* keyboard = view();
    if (!keyboard) return;
    if (!alternatesPopup_) alternatesPopup_ = std::make_shared<QV_KeyAlternatesPopup>();
    // Last of the keyboard's views, so it shows over every key.
    alternatesPopup_->removeFromSuperview();
    keyboard->addSubview(alternatesPopup_);
    alternatesPopup_->showAbove(key, alternates);
}

void QV_KeyboardViewController::pointerMovedOverAlternates(NSPoint inWindow) {
    if (alternatesPopup_) alternatesPopup_->pointerMoved(inWindow);
}

void QV_KeyboardViewController::releaseOverAlternates(NSPoint inWindow) {
    if (!alternatesPopup_) return;
    alternatesPopup_->pointerMoved(inWindow);
    std::optional<std::string> chosen = alternatesPopup_->chosen();
    alternatesPopup_->dismiss();
    if (!chosen) return;
    // The latches go first, as after any key, so that no held option or shift changes the text.
    unsetKeysCeptCaps();
    hidDevice_->postUnicodeString(*chosen);
}

void QV_KeyboardViewController::dismissAlternates() {
    if (alternatesPopup_) alternatesPopup_->dismiss();
}
