#include "agent/keyboard/QV_KeyboardAppearance.h"

#include "shared/settings/SettingsDomain.h"

#include <algorithm>
#include <cmath>

QV_KeyboardAppearance QV_KeyboardAppearance::fromSettings() {
    using namespace quorprefs;
    QV_KeyboardAppearance appearance;
    // A theme this version does not know shows the standard look.
    appearance.highContrast =
        int32_t(getUnsignedIntFromKey(kKeyboardTheme, kDomain, kKeyboardThemeStandard)) == kKeyboardThemeHighContrast;
    appearance.titleScale = titleScaleWithin(getFloatFromKey(kKeyboardTitleScale, kDomain, kKeyboardTitleScaleDefault));
    return appearance;
}

double QV_KeyboardAppearance::titleScaleWithin(float stored) {
    if (std::isnan(stored)) return quorprefs::kKeyboardTitleScaleDefault;
    // The float's own value: 1.6f is the slider's end, widened exactly.
    return double(std::clamp(stored, quorprefs::kKeyboardTitleScaleDefault, quorprefs::kKeyboardTitleScaleMaximum));
}
