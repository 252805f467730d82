#pragma once
// The names both deliverables share: the settings domain, its keys with their stored types and
// defaults, the readers' fallbacks, the notification names with their payload keys, and the
// hidden-at-start marker with the programs its command lines run. Every other file takes them from
// here, so no name is ever written twice.
#include <array>
#include <cstdint>
#include <string_view>

namespace quorprefs {

// The one settings domain, used as the application identifier of every preferences call.
inline constexpr std::string_view kDomain = "com.quorva.quorprefs";

// --- keys ---------------------------------------------------------------------------------------
inline constexpr std::string_view kKeyRepeat = "KeyRepeat";
inline constexpr std::string_view kKeyRepeatDelay = "KeyRepeatDelay";
inline constexpr std::string_view kKeyboardTransparancy = "KeyboardTransparancy";  // sic, both sides
inline constexpr std::string_view kMinBrightnessOverride = "MinBrightnessOverride";
// Legacy: the agent writes its default and nothing reads it; the marker file decides instead.
inline constexpr std::string_view kKeyboardHiddenAtStart = "KeyboardHiddenAtStart";
// Set from outside only; read by the tablet driver watchdog with CFPreferencesGetAppIntegerValue.
inline constexpr std::string_view kResetDriversOnDigitizerInitialization = "ResetDriversOnDigitizerInitialization";
// Integer: 1 shows the keyboard when an editable text field takes the focus and hides it once the
// focus has left text. Not written at start (kOptionalSettingKeys).
inline constexpr std::string_view kAutoShowOnTextFocus = "AutoShowOnTextFocus";
// Integer: the keys' look, kKeyboardThemeStandard (the default) or kKeyboardThemeHighContrast; any
// other value or type reads as the default. Not written at start (kOptionalSettingKeys).
inline constexpr std::string_view kKeyboardTheme = "KeyboardTheme";
inline constexpr int32_t kKeyboardThemeStandard = 0;
inline constexpr int32_t kKeyboardThemeHighContrast = 1;
// Real: how much larger than the description's fonts the key titles are drawn, from 1.0 (the
// default) to kKeyboardTitleScaleMaximum; a number outside is taken to the nearer end, anything
// else reads as the default. Not written at start (kOptionalSettingKeys).
inline constexpr std::string_view kKeyboardTitleScale = "KeyboardTitleScale";
inline constexpr float kKeyboardTitleScaleDefault = 1.0f;
inline constexpr float kKeyboardTitleScaleMaximum = 1.6f;

// Keys beyond the table below: never written at start, their readers' fallback is their default.
// Integer: 1 lets a held letter or symbol key show its alternates (the agent reads it at each press).
inline constexpr std::string_view kLongPressAlternates = "LongPressAlternates";
inline constexpr int32_t kLongPressAlternatesFallback = 0;

// --- distributed notifications (posted with no object) --------------------------------------------
inline constexpr std::string_view kRepeatChangedNotification = "com.quorva.quorprefs.keyboard.window.repeat";
inline constexpr std::string_view kDelayChangedNotification = "com.quorva.quorprefs.keyboard.window.delay";
inline constexpr std::string_view kDimsChangedNotification = "com.quorva.quorprefs.keyboard.window.dims";
inline constexpr std::string_view kWindowResetNotification = "com.quorva.quorprefs.keyboard.window.reset";
inline constexpr std::string_view kBrightnessOverrideChangedNotification =
    "com.quorva.quorprefs.keyboard.brightness-override";
inline constexpr std::string_view kAutoShowChangedNotification = "com.quorva.quorprefs.keyboard.window.autoshow";
// Either of the keys' look settings changed (KeyboardTheme, KeyboardTitleScale).
inline constexpr std::string_view kAppearanceChangedNotification = "com.quorva.quorprefs.keyboard.window.appearance";
// Agent to pane: which tab to select; user information {kGoToTabValueKey: zero-based index}.
inline constexpr std::string_view kGoToTabNotification = "com.quorva.quorprefs.gototab";
inline constexpr std::string_view kGoToTabValueKey = "value";

// --- local notifications inside the agent --------------------------------------------------------
// Object: the keyboard controller; user information {kModifierStateKey: the 32-bit modifier mask}.
inline constexpr std::string_view kModifierKeyPressedNotification = "QVModifierKeyPressed";
inline constexpr std::string_view kModifierStateKey = "state";
inline constexpr std::string_view kLoginWindowActivatedNotification = "QVLoginWindowActivated";
inline constexpr std::string_view kKeyboardWindowToggledNotification = "QVKeyboardWindowToggled";

// --- the keys the deliverables write ---------------------------------------------------------------
// How a key's number is stored: a 32-bit float (a real) or a 32-bit signed integer.
enum class StoredType { Float, Int };

struct SettingKey {
    std::string_view name;
    StoredType type;
    double defaultValue;                  // written by setupDefaults when the key is missing
    bool writtenByPane;                   // the agent writes every key of the table
    std::string_view changeNotification;  // posted after a change is synchronised; empty: none
};

// In the order setupDefaults writes them.
inline constexpr std::array<SettingKey, 5> kSettingKeys{{
    {kKeyRepeat, StoredType::Float, 0.0, true, kRepeatChangedNotification},
    {kKeyRepeatDelay, StoredType::Float, 1.0, true, kDelayChangedNotification},
    {kKeyboardTransparancy, StoredType::Float, 0.0, true, kDimsChangedNotification},
    {kMinBrightnessOverride, StoredType::Int, 1, true, kBrightnessOverrideChangedNotification},
    {kKeyboardHiddenAtStart, StoredType::Int, 0, false, {}},
}};

// The keys the pane's controls write that setupDefaults leaves alone: missing, they read as their
// default, so the agent behaves as it always did until the user turns them on.
inline constexpr std::array<SettingKey, 3> kOptionalSettingKeys{{
    {kAutoShowOnTextFocus, StoredType::Int, 0, true, kAutoShowChangedNotification},
    {kKeyboardTheme, StoredType::Int, kKeyboardThemeStandard, true, kAppearanceChangedNotification},
    {kKeyboardTitleScale, StoredType::Float, kKeyboardTitleScaleDefault, true, kAppearanceChangedNotification},
}};

// --- readers' fallbacks (they differ from the written defaults on purpose) --------------------------
inline constexpr float kAgentKeyRepeatFallback = 0.0f;
inline constexpr float kPaneKeyRepeatFallback = 0.5f;
inline constexpr float kKeyRepeatDelayFallback = 1.0f;
inline constexpr float kAgentTransparancyFallback = 0.0f;
inline constexpr float kPaneTransparancyFallback = 1.0f;
inline constexpr int32_t kMinBrightnessOverrideFallback = 0;

// --- hidden-at-start marker ------------------------------------------------------------------------
// One file for the whole machine: "1\n" hidden at start, "0\n" shown. Only the marker's command
// lines (HiddenAtStartMarker.h) touch it, through the shell and the authorising opener.
inline constexpr std::string_view kHiddenAtStartMarkerPath = "/Library/Preferences/com.quorva.clavoraHiddenAtStart";
inline constexpr std::string_view kAuthopenPath = "/usr/libexec/authopen";
inline constexpr std::string_view kShellPath = "/bin/sh";

}  // namespace quorprefs
