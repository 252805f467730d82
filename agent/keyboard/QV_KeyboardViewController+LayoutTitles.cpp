// QV_KeyboardViewController's key titles from the desktop's keyboard layout: the keys that type a
// character show what they type under it.
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/NSView.h"
#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/UnicodeText.h"

#include <array>

namespace {

// The layout the interface description's titles are: its keys keep them.
constexpr const char* kUSLayout = "us";

// A key that posts a key code and whose title in the description is one character, not a blank
// (pictures, the space bar) nor a name (tab, return).
bool typesACharacter(const QV_KeyboardButton& key) {
    const KeyMapEntry* entry = keyMapEntry(key.tag());
    auto title = unicodeScalars(key.interfaceTitle());
    return entry && entry->kind == KeyKind::Ordinary && title && title->size() == 1 && title->front() != U' ';
}

std::string keyCap(const UCKeyboardLayout& layout, uint16_t keyCode, uint32_t modifiers) {
    std::string text;
    UCKeyTranslate(&layout, keyCode, kUCKeyActionDisplay, (modifiers >> 8) & 0xFF, &text);
    return text;
}

// The key's title and alternate title under the layout, in the description's form
// "shift:alt:shift+alt:cmd:fn"; a colon the layout types shows as the ratio sign, as the
// description writes it, since colons part the titles.
std::pair<std::string, std::string> layoutTitles(const UCKeyboardLayout& layout, uint16_t keyCode) {
    std::string regular = keyCap(layout, keyCode, 0);
    const std::array<std::string, 5> parts{keyCap(layout, keyCode, shiftKey), keyCap(layout, keyCode, optionKey),
                                           keyCap(layout, keyCode, shiftKey | optionKey), regular, regular};
    std::string alternate;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) alternate += ':';
        for (char c : parts[i]) alternate += c == ':' ? std::string("∶") : std::string(1, c);
    }
    return {regular, alternate};
}

}  // namespace

void QV_KeyboardViewController::keyboardLayoutChanged(NSNotification*) {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    const UCKeyboardLayout* layout =
        source && source->inputSourceID != kUSLayout ? source->unicodeKeyLayoutData.get() : nullptr;
    for (NSView* container : {standardKeyContainerView_.get(), functionKeyContainerView_.get()}) {
        if (!container) continue;
        for (const auto& subview : container->subviews()) {
            auto* key = dynamic_cast<QV_KeyboardButton*>(subview.get());
            if (!key || !typesACharacter(*key)) continue;
            if (!layout) {
                key->setTitles(key->interfaceTitle(), key->interfaceAlternateTitle());
                continue;
            }
            auto [title, alternate] = layoutTitles(*layout, keyMapEntry(key->tag())->keyCode);
            key->setTitles(std::move(title), std::move(alternate));
        }
    }
}
