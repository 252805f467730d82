// QV_KeyboardViewController's modifier latches: the toggle buttons and the HID poster's fields
// kept in step, and every change announced with the resulting modifier state.
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/NSControl.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shared/settings/Quorprefs.h"

#include <string>

// The toggle button has already flipped when its action arrives: its state is the new latch.
void QV_KeyboardViewController::modifierKeyPressed(NSControl& sender, const ModifierKey& modifier) {
    if (modifier.releasesCapsLock) setButtonsWithTag(kCapsLockTag, NSOffState);
    long state = sender.state();
    // The same key in the other layout follows too, so both layouts show one latch.
    setButtonsWithTag(modifier.tag, state);
    for (long follower : modifier.followers)
        if (follower != kNoTag) setButtonsWithTag(follower, state);
    (hidDevice_.get()->*modifier.latch)(state != 0);
    postModifierState();
    sender.setState(state);
}

void QV_KeyboardViewController::unsetKeysCeptCaps() {
    if (!hidDevice_) return;
    long capsLock = buttonStateForTag(kCapsLockTag);
    hidDevice_->setFnState(false);
    hidDevice_->setCtrlState(false);
    hidDevice_->setAltState(false);
    hidDevice_->setCmdState(false);
    setContainerButtonsOff();
    if (capsLock == NSOnState) {
        // Caps lock holds shift: its button and both shift buttons stay on, the shift field latched.
        setButtonsWithTag(kCapsLockTag, NSOnState);
        setButtonsWithTag(kShiftTag, NSOnState);
        setButtonsWithTag(kRightShiftTag, NSOnState);
    } else {
        hidDevice_->setShiftState(false);
    }
    postModifierState();
}

void QV_KeyboardViewController::unsetKeys() {
    if (!hidDevice_) return;
    hidDevice_->setShiftState(false);
    hidDevice_->setFnState(false);
    hidDevice_->setCtrlState(false);
    hidDevice_->setAltState(false);
    hidDevice_->setCmdState(false);
    setContainerButtonsOff();
    postModifierState();
}

void QV_KeyboardViewController::postModifierState() {
    static const std::string name(quorprefs::kModifierKeyPressedNotification);
    Value state(int64_t(hidDevice_->currFlagState()));
    // Every latch change reaches every key: the user information is kept and set in place, so a
    // post allocates nothing. A post from inside the delivery of another gets its own.
    if (postingModifierState_) {
        Value::Dictionary userInfo{{std::string(quorprefs::kModifierStateKey), std::move(state)}};
        NSNotification notification(&name, this, &userInfo);
        NSNotificationCenter::defaultCenter()->postNotification(notification);
        return;
    }
    if (modifierStateInfo_.empty()) modifierStateInfo_.emplace(std::string(quorprefs::kModifierStateKey), Value());
    modifierStateInfo_.begin()->second = std::move(state);
    postingModifierState_ = true;
    NSNotification notification(&name, this, &modifierStateInfo_);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
    postingModifierState_ = false;
}
