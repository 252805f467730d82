#pragma once
// The settings domain as both deliverables use it: writing the missing defaults, the two typed
// readers, and the pane's write of a changed setting. The classes that answer these messages
// (AppDelegate, QuorvaPrefPane, QV_KeyboardButton, QV_KeyboardViewController, KeyboardPrefPaneView,
// SystemPrefPaneView) forward their methods of the same names here, for example
//
//     void AppDelegate::setupDefaults() { quorprefs::setupDefaults(quorprefs::Deliverable::Agent); }
//     float AppDelegate::getFloatFromKey(std::string_view key, std::string_view appID, float fallback) {
//         return quorprefs::getFloatFromKey(key, appID, fallback);
//     }
//
// Main thread. Nothing here reports a failure: a missing or unreadable setting gives the fallback,
// a failed synchronise or post goes unnoticed.
#include "platform/foundation/Value.h"
#include "shared/settings/Quorprefs.h"

#include <cstdint>
#include <string_view>

namespace quorprefs {

enum class Deliverable { Agent, Pane };

// Sets every key of kSettingKeys that the deliverable writes and that has no value (of any type)
// to its default, in the table's order, then synchronises the domain once, also when nothing was
// missing. A present value is never replaced.
void setupDefaults(Deliverable deliverable);

// A stored integer or real converted to a 32-bit float (an integer 1 reads as 1.0); the fallback
// when the key is missing or holds anything else (a string, a boolean, a date, a collection).
// Never synchronises first.
float getFloatFromKey(std::string_view key, std::string_view appID, float fallback);

// What CFPreferencesGetAppIntegerValue reports as present and valid, as its low 32 bits; else the
// fallback, as unsigned.
uint32_t getUnsignedIntFromKey(std::string_view key, std::string_view appID, int32_t fallback);

// The pane's slider and check box actions: stores the number as the key's stored type (a slider's
// float, a check box state 1 or 0), synchronises, and only then posts the key's change notification
// with no object and no user information, delivered immediately. Keys outside kSettingKeys and
// kOptionalSettingKeys and values that are not numbers are ignored.
void writeChangedSetting(std::string_view key, const Value& number);

// The pane's reset button: asks the agent to restore its keyboard window and quit.
void postWindowReset();
// The agent's tab request to the pane (a plain post, not immediate): {"value": tabIndex}.
void postGoToTab(int32_t tabIndex);

}  // namespace quorprefs
