/*
 * Reads and writes numeric preferences and posts the distributed notifications that go with them.
 * The setting tables drive the writes: a row gives the stored type, the default and the
 * notification name, and both write paths convert through storedNumber, so a key is written with
 * one type whoever writes it. The readers don't consult the tables; they take any key and
 * application identifier, and the caller supplies the fallback. No state is kept here between
 * calls.
 */
#include "shared/settings/SettingsDomain.h"

#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quorprefs {

namespace {

// The result points into a constant table that lasts as long as the process, so callers may keep
// it; null means neither table has the name.
const SettingKey* findSettingKey(std::string_view name) {
    auto named = [name](const SettingKey& key) { return key.name == name; };
    if (auto it = std::find_if(kSettingKeys.begin(), kSettingKeys.end(), named); it != kSettingKeys.end()) return &*it;
    auto it = std::find_if(kOptionalSettingKeys.begin(), kOptionalSettingKeys.end(), named);
    return it == kOptionalSettingKeys.end() ? nullptr : &*it;
}

// The number as the key's stored type (a 32-bit float or a 32-bit signed integer, of which an
// integer keeps its low 32 bits); none for a value that is no number.
std::optional<Value> storedNumber(StoredType type, const Value& number) {
    if (type == StoredType::Float) {
        if (auto f = number.floatValue()) return Value(*f);
    } else if (auto i = number.integerValue()) {
        return Value(int32_t(*i));
    }
    return std::nullopt;
}

void postImmediately(std::string_view name) {
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(std::string(name), std::nullopt,
                                                                           std::nullopt, true);
}

}  // namespace

void setupDefaults(Deliverable deliverable) {
    for (const SettingKey& key : kSettingKeys) {
        // Only the KeyboardHiddenAtStart row has writtenByPane false, so the pane skips that one
        // and writes the other four.
        if (deliverable == Deliverable::Pane && !key.writtenByPane) continue;
        // Presence is the whole test: a string stored under KeyRepeat stays, and getFloatFromKey
        // then answers its fallback.
        if (CFPreferencesCopyAppValue(key.name, kDomain)) continue;
        CFPreferencesSetAppValue(key.name, storedNumber(key.type, Value(key.defaultValue)), kDomain);
    }
    CFPreferencesAppSynchronize(kDomain);
}

float getFloatFromKey(std::string_view key, std::string_view appID, float fallback) {
    auto value = CFPreferencesCopyAppValue(key, appID);
    // Booleans are no numbers here, as they are no CFNumbers.
    if (!value || !(value->isInteger() || value->isUnsigned() || value->isReal())) return fallback;
    return value->floatValue().value_or(fallback);
}

uint32_t getUnsignedIntFromKey(std::string_view key, std::string_view appID, int32_t fallback) {
    Boolean valid = false;
    CFIndex value = CFPreferencesGetAppIntegerValue(key, appID, &valid);
    // The conversion wraps: a stored -1 reads as 4294967295, and so does a fallback of -1.
    return valid ? uint32_t(value) : uint32_t(fallback);
}

void writeChangedSetting(std::string_view key, const Value& number) {
    const SettingKey* setting = findSettingKey(key);
    if (!setting) return;
    auto stored = storedNumber(setting->type, number);
    if (!stored) return;
    CFPreferencesSetAppValue(setting->name, stored, kDomain);
    CFPreferencesAppSynchronize(kDomain);
    // Posting comes last so that a listener in another process that reads the key on receipt can
    // find the new value.
    if (!setting->changeNotification.empty()) postImmediately(setting->changeNotification);
}

void postWindowReset() { postImmediately(kWindowResetNotification); }

void postGoToTab(int32_t tabIndex) {
    Value::Dictionary userInfo{{std::string(kGoToTabValueKey), Value(tabIndex)}};
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(std::string(kGoToTabNotification),
                                                                           std::nullopt, userInfo, false);
}

}  // namespace quorprefs
