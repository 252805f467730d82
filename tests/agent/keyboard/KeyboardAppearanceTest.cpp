// The keys' look as the agent reads it from the settings: the defaults when nothing is stored, the
// nearer end of the range for a scale outside it, the default for anything that is no number.
#include "agent/keyboard/QV_KeyboardAppearance.h"

#include "platform/corefoundation/CFPreferences.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Each row writes both settings, reads them back through fromSettings() and compares exactly, so a
// row can show how one setting falls back while the other is absent.
TEST(KeyboardAppearance, ReadsTheStoredThemeAndScaleWithinTheirRanges) {
    TempDir home;
    // home is declared before config, so the directory outlives the variable that points to it.
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    struct Case {
        const char* name;
        std::optional<Value> theme, scale;
        bool highContrast;
        // Floats widen to double without rounding: double(1.3f) is slightly below 1.3. The
        // expected values are therefore written as double(1.3f) and double(1.6f), or the exact
        // comparison would fail.
        double titleScale;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false, 1.0},
        {"high contrast, larger titles", Value(int32_t(1)), Value(1.3f), true, double(1.3f)},
        {"the standard theme", Value(int32_t(0)), Value(1.0f), false, 1.0},
        {"a theme not known here", Value(int32_t(2)), std::nullopt, false, 1.0},
        {"a negative theme", Value(int32_t(-1)), std::nullopt, false, 1.0},
        {"a theme that is no number", Value(std::string("dark")), std::nullopt, false, 1.0},
        {"a scale below the range", std::nullopt, Value(0.5f), false, 1.0},
        {"a scale above the range", std::nullopt, Value(2.0f), false, double(1.6f)},
        {"an integer scale", std::nullopt, Value(int32_t(3)), false, double(1.6f)},
        {"an infinite scale", std::nullopt, Value(std::numeric_limits<double>::infinity()), false, double(1.6f)},
        {"a scale that is a string", std::nullopt, Value(std::string("big")), false, 1.0},
        {"a scale that is a boolean", std::nullopt, Value(true), false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are written on each pass, an empty optional included, so no row inherits the
        // value of the row before it.
        CFPreferencesSetAppValue(quorprefs::kKeyboardTheme, c.theme, quorprefs::kDomain);
        CFPreferencesSetAppValue(quorprefs::kKeyboardTitleScale, c.scale, quorprefs::kDomain);
        QV_KeyboardAppearance read = QV_KeyboardAppearance::fromSettings();
        EXPECT_EQ(read.highContrast, c.highContrast);
        EXPECT_EQ(read.titleScale, c.titleScale);
    }
    // NaN compares false with both ends of a range, so clamping by comparison alone would let it
    // through. It is given to titleScaleWithin() directly rather than through the settings.
    EXPECT_EQ(QV_KeyboardAppearance::titleScaleWithin(std::nanf("")), 1.0) << "not a number";
}

}  // namespace
