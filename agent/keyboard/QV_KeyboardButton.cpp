#include "agent/keyboard/QV_KeyboardButton.h"

#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/SettingsDomain.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* kRegular = "regular";
// The alternate title's parts, in order.
constexpr std::array<const char*, 5> kModifierStateNames{"shift", "alt", "shift+alt", "cmd", "fn"};

// The recognised modifier states; the whole state must be equal (caps lock shows as shift).
struct StateName {
    int32_t state;
    const char* name;
};
constexpr StateName kStateNames[] = {
    {0x20000, "shift"}, {0x80000, "alt"}, {0xA0000, "shift+alt"}, {0x100000, "cmd"}, {0x800000, "fn"},
};

// 0 for the plain state, 1... for kStateNames' entries in order, -1 for a state with no title.
int stateIndex(int32_t state) {
    if (state == 0) return 0;
    for (size_t i = 0; i < std::size(kStateNames); ++i)
        if (kStateNames[i].state == state) return int(i) + 1;
    return -1;
}

// The state in a modifier notification's user information. The controller's holds the state
// alone: every key looks it up on every change, and a compare or two beats the tree's walk.
const Value* modifierStateValue(const Value::Dictionary& userInfo) {
    constexpr size_t kFewEntries = 4;
    if (userInfo.size() > kFewEntries) {
        auto entry = userInfo.find(std::string(quorprefs::kModifierStateKey));
        return entry == userInfo.end() ? nullptr : &entry->second;
    }
    constexpr std::string_view name = quorprefs::kModifierStateKey;
    for (const auto& [key, value] : userInfo)  // a compare of known length, made inline
        if (key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size()) == 0) return &value;
    return nullptr;
}

// With the repeat setting at 0, a key repeats only after a full minute, then once a minute.
constexpr double kNoRepeatSeconds = 60.0;

}  // namespace

void QV_KeyboardButton::registerClass() {
    ClassBuilder<QV_KeyboardButton>("QV_KeyboardButton", "NSButton")
        .action("modifierStateChanged:", &QV_KeyboardButton::modifierStateChanged)
        .action("keyboardRepeatPrefChanged", &QV_KeyboardButton::keyboardRepeatPrefChanged);
}

std::map<std::string, std::string> QV_KeyboardButton::modifierTitles(std::string_view alternateTitle) {
    std::map<std::string, std::string> titles;
    size_t start = 0;
    for (const char* name : kModifierStateNames) {
        size_t colon = alternateTitle.find(':', start);
        std::string_view part = alternateTitle.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (part.empty()) break;
        titles.emplace(name, part);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return titles;
}

QV_KeyboardButton::~QV_KeyboardButton() { stopLongPress(); }

void QV_KeyboardButton::awakeFromNib() {
    NSButton::awakeFromNib();
    applyRepeatRate();
    interfaceTitle_ = title();
    interfaceAlternateTitle_ = alternateTitle();
    keepTitles(title(), alternateTitle());
    NSNotificationCenter::defaultCenter()->addObserver(
        this, "modifierStateChanged:", std::string(quorprefs::kModifierKeyPressedNotification), nullptr);
    auto* distributed = NSDistributedNotificationCenter::defaultCenter();
    distributed->addObserver(this, "keyboardRepeatPrefChanged", std::string(quorprefs::kRepeatChangedNotification),
                             std::nullopt);
    distributed->addObserver(this, "keyboardRepeatPrefChanged", std::string(quorprefs::kDelayChangedNotification),
                             std::nullopt);
}

void QV_KeyboardButton::modifierStateChanged(NSNotification* notification) {
    const Value::Dictionary* userInfo = notification ? notification->userInfo() : nullptr;
    if (!userInfo) return;
    const Value* stateValue = modifierStateValue(*userInfo);
    if (!stateValue) return;
    const int64_t* integer = stateValue->asInteger();  // what the controller posts
    std::optional<int64_t> number = integer ? std::optional<int64_t>(*integer) : stateValue->integerValue();
    if (!number) return;  // not a number: no state this button knows
    showTitleOfState(static_cast<int32_t>(static_cast<uint32_t>(*number)));
}

void QV_KeyboardButton::showTitleOfState(int32_t state) {
    int index = stateIndex(state);
    if (index < 0) return;
    modifierTitles_.state = state;
    const std::string* title = modifierTitles_.byState[size_t(index)];
    // An empty regular title keeps whatever modifier title showed last, and the cell's state too.
    if (index == 0 && (!title || title->empty())) return;
    if (QV_KeyboardButtonCell* cell = keyboardCell()) cell->setModifierState(index == 0 ? 0 : 1);
    // Most keys show the same title in most states: no copy, no redraw for those.
    if (title && !title->empty() && !buttonCell()->titleIs(*title)) setTitle(*title);
}

void QV_KeyboardButton::keepTitles(const std::string& title, std::string_view alternate) {
    titles_ = {{kRegular, title}};
    titles_.merge(modifierTitles(alternate));
    auto& byState = modifierTitles_.byState;
    byState.fill(nullptr);
    byState[0] = &titles_.at(kRegular);
    for (size_t i = 0; i < std::size(kStateNames); ++i)
        if (auto found = titles_.find(kStateNames[i].name); found != titles_.end()) byState[i + 1] = &found->second;
}

void QV_KeyboardButton::setTitles(std::string title, std::string alternate) {
    keepTitles(title, alternate);
    setAlternateTitle(std::move(alternate));
    // The state's title of the new titles; the regular one where they have none for it.
    int index = stateIndex(modifierTitles_.state);
    const std::string* shown = index >= 0 ? modifierTitles_.byState[size_t(index)] : nullptr;
    if (!shown || shown->empty()) shown = modifierTitles_.byState[0];
    setTitle(*shown);
}

void QV_KeyboardButton::keyboardRepeatPrefChanged() { applyRepeatRate(); }

void QV_KeyboardButton::applyRepeatRate() {
    NSSize rate = repeatRate();
    // The button cell clamps what a held key cannot honour (a tiny interval, an infinite delay).
    setPeriodicDelay(float(rate.width), float(rate.height));
    // Alternates wait for the delay setting itself, whether or not keys repeat.
    longPressDelay_ = double(1.0f / getKeyboardKeyDelayPrefs());
}

NSSize QV_KeyboardButton::repeatRate() const {
    float repeatsPerSecond = getKeyboardKeyRepeatPrefs();
    float delaySetting = getKeyboardKeyDelayPrefs();
    if (repeatsPerSecond == 0.0f) return {kNoRepeatSeconds, kNoRepeatSeconds};
    // A delay setting of 0 gives an infinite delay, which the cell takes as "does not repeat".
    return {double(1.0f / delaySetting), double(1.0f / repeatsPerSecond)};
}

float QV_KeyboardButton::getKeyboardKeyRepeatPrefs() const {
    return getFloatFromKey(quorprefs::kKeyRepeat, quorprefs::kDomain, quorprefs::kAgentKeyRepeatFallback);
}

float QV_KeyboardButton::getKeyboardKeyDelayPrefs() const {
    return getFloatFromKey(quorprefs::kKeyRepeatDelay, quorprefs::kDomain, quorprefs::kKeyRepeatDelayFallback);
}

float QV_KeyboardButton::getFloatFromKey(std::string_view key, std::string_view appID, float fallback) const {
    return quorprefs::getFloatFromKey(key, appID, fallback);
}

void QV_KeyboardButton::setCell(std::shared_ptr<NSCell> cell) {
    NSButton::setCell(std::move(cell));
    modifierTitles_.cell = dynamic_cast<QV_KeyboardButtonCell*>(buttonCell());
}

std::shared_ptr<QV_KeyboardViewController> QV_KeyboardButton::keyboardController() const {
    return std::dynamic_pointer_cast<QV_KeyboardViewController>(target());
}

void QV_KeyboardButton::trackingBegan(NSPoint point) {
    auto controller = keyboardController();
    alternates_ = controller ? controller->alternatesOfKey(*this) : std::vector<std::string>{};
    alternatesShown_ = false;
    if (alternates_.empty() || !(longPressDelay_ >= 0 && std::isfinite(longPressDelay_))) {
        alternates_.clear();
        NSButton::trackingBegan(point);
        return;
    }
    // The key types when it is let go, so that a chosen alternate is all it types.
    buttonCell()->setHighlighted(true);
    longPressTimer_ = RunLoop::main().addTimer(Clock::shared().now() + longPressDelay_, 0, [this] {
        longPressTimer_ = 0;
        NSWindow* window = this->window();
        auto controller = keyboardController();
        if (!isTracking() || !controller || !window || !window->isVisible() || isHiddenOrHasHiddenAncestor()) {
            cancelTracking();
            return;
        }
        alternatesShown_ = true;
        controller->showAlternates(*this, alternates_);
    });
}

void QV_KeyboardButton::trackingMoved(NSPoint point, bool inside) {
    if (alternates_.empty()) return NSButton::trackingMoved(point, inside);
    if (!alternatesShown_) return buttonCell()->setHighlighted(inside);
    if (auto controller = keyboardController()) controller->pointerMovedOverAlternates(convertPointToView(point, nullptr));
}

void QV_KeyboardButton::trackingEnded(NSPoint point, bool inside) {
    if (alternates_.empty()) return NSButton::trackingEnded(point, inside);
    bool shown = alternatesShown_;
    stopLongPress();
    buttonCell()->setHighlighted(false);
    if (shown) {
        if (auto controller = keyboardController()) controller->releaseOverAlternates(convertPointToView(point, nullptr));
    } else if (inside) {
        sendOwnAction();
    }
}

void QV_KeyboardButton::trackingCancelled() {
    bool shown = alternatesShown_;
    stopLongPress();
    if (shown)
        if (auto controller = keyboardController()) controller->dismissAlternates();
    NSButton::trackingCancelled();
}

void QV_KeyboardButton::stopLongPress() {
    if (longPressTimer_) RunLoop::main().cancelTimer(longPressTimer_);
    longPressTimer_ = 0;
    alternates_.clear();
    alternatesShown_ = false;
}
