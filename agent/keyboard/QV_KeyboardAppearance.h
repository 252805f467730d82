#pragma once
// How the keys look beyond their state: the theme (the dark standard look, or high contrast) and
// how much larger than their description's fonts the titles are drawn. Read from the settings
// domain, where outside input gives the default or the nearer end of the range, never a crash.
#include "shared/settings/Quorprefs.h"

#include <compare>

struct QV_KeyboardAppearance {
    bool highContrast = false;
    double titleScale = quorprefs::kKeyboardTitleScaleDefault;

    // KeyboardTheme and KeyboardTitleScale as they are stored now (read without synchronising).
    static QV_KeyboardAppearance fromSettings();
    // The stored scale taken into 1.0 ... the maximum; a value that is no number gives 1.0.
    static double titleScaleWithin(float stored);

    auto operator<=>(const QV_KeyboardAppearance&) const = default;
};
