#pragma once
// Types HID events through a uinput virtual keyboard (UinputDevice), which reaches every
// application of a Wayland session, where XTest reaches X applications only: keys, modifiers and
// special-function keys by their evdev codes (KeyPositions), so that the compositor's keymap decides
// what they type, as with a hardware keyboard. The device declares every key of the table. Main
// thread only.
#include "platform/linux/KeyInjector.h"
#include "platform/linux/UinputDevice.h"

#include <memory>
#include <string>

class UinputInjector final : public KeyInjector {
public:
    // nullptr with the reason when the device cannot be made.
    static std::unique_ptr<UinputInjector> open(UinputCalls& calls, std::string* error);
    // The evdev codes the device declares: every key position, modifier and special-function key.
    static std::vector<uint16_t> declaredKeys();

private:
    explicit UinputInjector(std::unique_ptr<UinputDevice> device) : device_(std::move(device)) {}
    Key keyAt(const KeyPosition& position) override { return position.evdevCode; }
    Key modifierKey(const ModifierKeys& modifier, bool right) override {
        return right ? modifier.right.evdevCode : modifier.left.evdevCode;
    }
    Key specialKey(uint8_t keyType) override;
    bool send(Key key, bool press) override { return device_->key(key, press); }

    std::unique_ptr<UinputDevice> device_;  // its destructor releases what it holds
};
