/*
 * Answers layout queries and key translations on top of the current TextInputBackend, reached
 * through one slot. The first query for the layout also hooks up the change handler, which turns a
 * backend report into a notification. UCKeyTranslate needs no earlier query, only a layout.
 */
#include "platform/carbon/TextInputSources.h"

#include "platform/backend/BackendSlot.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <mutex>

namespace {

constinit BackendSlot<TextInputBackend> backendSlot{&Backend::textInput};

void postLayoutChanged() {
    NSNotificationCenter::defaultCenter()->postNotificationName(kTISNotifySelectedKeyboardInputSourceChanged, nullptr);
}

}  // namespace

TextInputBackend& TextInputBackend::current() { return backendSlot.current(); }

void TextInputBackend::install(TextInputBackend* backend) { backendSlot.install(backend); }

TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource() {
    static std::once_flag observing;
    // The handler goes in before the layout is read, so a change right after the read is still
    // reported; call_once keeps this to one registration when threads ask together.
    std::call_once(observing, [] { TextInputBackend::current().setKeyboardLayoutChangedHandler(postLayoutChanged); });
    KeyboardLayoutDescription current = TextInputBackend::current().currentKeyboardLayout();
    if (!current.layout) return nullptr;
    return std::make_shared<const TISInputSource>(
        TISInputSource{std::move(current.identifier), std::move(current.localizedName), std::move(current.layout)});
}

OSStatus UCKeyTranslate(const UCKeyboardLayout* keyLayout, uint16_t virtualKeyCode, uint16_t keyAction,
                        uint32_t modifierKeyState, std::string* unicodeString) {
    if (!keyLayout || !unicodeString) return paramErr;
    switch (keyAction) {
    case kUCKeyActionDown:
    case kUCKeyActionAutoKey:
    case kUCKeyActionDisplay:
        *unicodeString = keyLayout->characters(virtualKeyCode, modifierKeyState);
        return noErr;
    // A key going up succeeds with an emptied output, while an unknown action leaves the output as
    // it was.
    case kUCKeyActionUp:
        unicodeString->clear();
        return noErr;
    default:
        return paramErr;
    }
}
