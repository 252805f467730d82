#include "tools/quorva-vm-text/TypedText.h"

#include "platform/carbon/TextInputSources.h"
#include "platform/iokit/IOHIDSystem.h"

namespace {

constexpr uint16_t kReturnKeyCode = 36;
constexpr uint16_t kTabKeyCode = 48;
constexpr uint16_t kDeleteKeyCode = 51;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool TypedText::keyDown(uint16_t keyCode, uint32_t flags, const UCKeyboardLayout& layout) {
    if (flags & (NX_COMMANDMASK | NX_CONTROLMASK | NX_ALTERNATEMASK)) return false;
    if (keyCode == kDeleteKeyCode) {
        if (text_.empty()) return false;
        while (text_.size() > 1 && isContinuationByte(text_.back())) text_.pop_back();  // the whole last character
        text_.pop_back();
        return true;
    }
    if (keyCode == kReturnKeyCode) return insert("\n");
    if (keyCode == kTabKeyCode) return insert("\t");
    uint32_t modifiers = 0;
    if (flags & NX_SHIFTMASK) modifiers |= shiftKey;
    if (flags & NX_ALPHASHIFTMASK) modifiers |= alphaLock;
    std::string characters;
    UCKeyTranslate(&layout, keyCode, kUCKeyActionDown, (modifiers >> 8) & 0xFF, &characters);
    return insert(characters);
}

bool TypedText::insert(const std::string& characters) {
    if (characters.empty()) return false;
    text_ += characters;
    if (text_.size() > kMaximumLength) {
        size_t cut = text_.size() - kMaximumLength;
        while (cut < text_.size() && isContinuationByte(text_[cut])) ++cut;
        text_.erase(0, cut);
    }
    return true;
}
