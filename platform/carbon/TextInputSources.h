#pragma once
// Text input sources as the system uses them: the current keyboard layout input source, the
// translation of a virtual key code with a modifier state into the characters it types
// (UCKeyTranslate), and kTISNotifySelectedKeyboardInputSourceChanged, posted on the default local
// notification centre of a process, on its main thread, whenever the desktop's layout changes
// once that process has asked for the current source. Input source ids are the desktop's layout
// names ("us", "de", "fr", "de(nodeadkeys)"). Thread-safe.
#include "platform/carbon/MacTypes.h"
#include "platform/carbon/TextInputBackend.h"

#include <memory>
#include <string>

struct TISInputSource {
    std::string inputSourceID;   // kTISPropertyInputSourceID
    std::string localizedName;   // kTISPropertyLocalizedName
    std::shared_ptr<const UCKeyboardLayout> unicodeKeyLayoutData;  // kTISPropertyUnicodeKeyLayoutData
};
using TISInputSourceRef = std::shared_ptr<const TISInputSource>;

inline constexpr const char* kTISNotifySelectedKeyboardInputSourceChanged =
    "com.quorva.TISNotifySelectedKeyboardInputSourceChanged";

// The layout the desktop types with now; nullptr when it has none. Starts the notification.
TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource();

// Modifier bits of the event modifiers; UCKeyTranslate takes them shifted right by 8
// ((shiftKey >> 8) & 0xFF). Command and control do not change what a key types here.
inline constexpr uint32_t cmdKey = 0x0100;
inline constexpr uint32_t shiftKey = 0x0200;
inline constexpr uint32_t alphaLock = 0x0400;
inline constexpr uint32_t optionKey = 0x0800;
inline constexpr uint32_t controlKey = 0x1000;

inline constexpr uint16_t kUCKeyActionDown = 0;
inline constexpr uint16_t kUCKeyActionUp = 1;
inline constexpr uint16_t kUCKeyActionAutoKey = 2;
inline constexpr uint16_t kUCKeyActionDisplay = 3;  // what the key's cap shows

// The characters (UTF-8) the key types under the layout with the modifier key state: for a key
// going down, repeating, or shown on its cap; nothing for a key going up. Dead keys are not
// composed with the key after them: one gives its accent as a character of its own. paramErr for
// no layout, no output or another action.
OSStatus UCKeyTranslate(const UCKeyboardLayout* keyLayout, uint16_t virtualKeyCode, uint16_t keyAction,
                        uint32_t modifierKeyState, std::string* unicodeString);
