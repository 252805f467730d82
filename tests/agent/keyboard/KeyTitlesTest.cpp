// A key's title per modifier state: the alternate-title grammar, the switch on
// "QVModifierKeyPressed" with the cell's modifierState, and the titles of the loaded keyboard
// following real taps.
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include <map>
#include <optional>

namespace {

using Titles = std::map<std::string, std::string>;

// A notification without "state", or with one that is no number.
constexpr int64_t kNoState = INT64_MIN;
constexpr int64_t kTextState = INT64_MIN + 1;

void postModifierState(int64_t state) {
    Value::Dictionary info;
    if (state == kTextState) info["state"] = Value("131072");
    else if (state != kNoState) info["state"] = Value(state);
    NSNotificationCenter::defaultCenter()->postNotificationName("QVModifierKeyPressed", nullptr, info);
}

std::shared_ptr<QV_KeyboardButton> looseKey(const std::string& title, const std::string& alternateTitle) {
    auto button = std::make_shared<QV_KeyboardButton>();
    auto cell = std::make_shared<QV_KeyboardButtonCell>();
    button->setCell(cell);
    button->setTitle(title);
    button->setAlternateTitle(alternateTitle);
    button->awakeFromNib();
    cell->awakeFromNib();
    return button;
}

}  // namespace

TEST(KeyTitleGrammar, PartsNameShiftAltShiftAltCmdAndFnUpToTheFirstEmptyOne) {
    const std::string spaces = " : : : :F1";
    const std::pair<std::string, Titles> cases[] = {
        {"", {}},
        {"A", {{"shift", "A"}}},
        {"A:a:A", {{"shift", "A"}, {"alt", "a"}, {"shift+alt", "A"}}},
        {"A::A", {{"shift", "A"}}},
        {"A:", {{"shift", "A"}}},
        {":A", {}},
        {spaces, {{"shift", " "}, {"alt", " "}, {"shift+alt", " "}, {"cmd", " "}, {"fn", "F1"}}},
        {"1:2:3:4:5:6", {{"shift", "1"}, {"alt", "2"}, {"shift+alt", "3"}, {"cmd", "4"}, {"fn", "5"}}},
        {"€:¡", {{"shift", "€"}, {"alt", "¡"}}},
    };
    for (const auto& [alternate, titles] : cases)
        EXPECT_EQ(QV_KeyboardButton::modifierTitles(alternate), titles) << '"' << alternate << '"';
}

using KeyTitles = ShippedKeyboardTest;

TEST_F(KeyTitles, ARecognisedStateShowsItsTitleAndAnythingElseKeepsTheTitleShowing) {
    struct Step {
        int64_t state;
        std::string shown;
        std::optional<long> modifierState;
    };
    struct Case {
        const char* name;
        std::string title, alternateTitle;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"shift, shift with option, then shift with command (unknown)", "a", "A:å:Å:a:a",
         {{0x20000, "A", 1}, {0xA0000, "Å", 1}, {0x120000, "Å", 1}, {0, "a", 0}, {0x80000, "å", 1}, {0x100000, "a", 1}}},
        {"control alone and other combinations change nothing", "a", "A:å:Å:a:a",
         {{0x40000, "a", std::nullopt}, {0x60000, "a", std::nullopt}, {-1, "a", std::nullopt}, {0x20000, "A", 1},
          {0x40000, "A", 1}}},
        {"only the low 32 bits count", "a", "A", {{0x100020000, "A", 1}, {int64_t(0xFFFFFFFF00000000), "a", 0}}},
        {"a state without a title keeps the one showing", "k", "K",
         {{0x100000, "k", 1}, {0x20000, "K", 1}, {0x80000, "K", 1}, {0x800000, "K", 1}, {0, "k", 0}}},
        {"an empty regular title keeps the modifier title", "", "X", {{0x20000, "X", 1}, {0, "X", 1}}},
        {"a picture's single space stays for shift, fn shows its title", " ", " : : : :F1",
         {{0x800000, "F1", 1}, {0x20000, " ", 1}, {0, " ", 0}}},
        {"no state, or one that is no number, is ignored", "a", "A",
         {{kNoState, "a", std::nullopt}, {kTextState, "a", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = looseKey(c.title, c.alternateTitle);
        EXPECT_EQ(button->keyboardCell()->modifierState(), std::nullopt);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "state 0x" << std::hex << step.state);
            postModifierState(step.state);
            EXPECT_EQ(button->title(), step.shown);
            EXPECT_EQ(button->keyboardCell()->modifierState(), step.modifierState);
        }
    }
}

TEST_F(KeyTitles, LatchingShiftOrCapsLockRetitlesEveryKeyOfBothLayouts) {
    auto expectEveryKeyShows = [&](const char* state, std::optional<long> modifierState) {
        for (QV_KeyboardButton* button : allKeys()) {
            auto title = button->titles().find(state);
            std::string want = title != button->titles().end() ? title->second : button->titles().at("regular");
            EXPECT_EQ(button->title(), want) << "key " << button->tag() << " in state " << state;
            // The space bar's empty title keeps the modifier state it had.
            if (button->tag() != 71) {
                EXPECT_EQ(button->keyboardCell()->modifierState(), modifierState) << "key " << button->tag();
            }
        }
    };
    expectEveryKeyShows("regular", std::nullopt);
    tap(55);
    expectEveryKeyShows("shift", 1);
    EXPECT_EQ(key(44)->title(), "S");
    tap(44);
    expectEveryKeyShows("regular", 0);
    EXPECT_EQ(key(44)->title(), "s");

    tap(42);  // caps lock holds shift across keys
    tap(44);
    expectEveryKeyShows("shift", 1);
    tap(69);  // option on top of caps lock
    expectEveryKeyShows("shift+alt", 1);
    EXPECT_EQ(key(43)->title(), "Å");

    controller->setKeyboardDisplayType(kFunctionKeyboard);
    tap(67);  // fn in the function layout with shift and option latched: a state no key knows
    EXPECT_EQ(key(43)->title(), "Å");
    tap(3);  // F3 releases all but caps lock
    expectEveryKeyShows("shift", 1);
}

// The modifier state goes to the cell the key has at the time, whichever it was given last.
TEST_F(KeyTitles, TheModifierStateReachesTheCellTheKeyHasNow) {
    auto button = looseKey("a", "A");
    auto first = button->keyboardCell();
    ASSERT_NE(first, nullptr);
    auto second = std::make_shared<QV_KeyboardButtonCell>();
    second->setTitle("a");
    button->setCell(second);
    EXPECT_EQ(button->keyboardCell(), second.get());
    postModifierState(0x20000);
    EXPECT_EQ(second->modifierState(), 1);
    EXPECT_EQ(button->title(), "A");

    auto plain = std::make_shared<NSButtonCell>();
    button->setCell(plain);
    EXPECT_EQ(button->keyboardCell(), nullptr);
    postModifierState(0);
    EXPECT_EQ(second->modifierState(), 1) << "a cell the key no longer has is left alone";
    EXPECT_EQ(button->title(), "a");
}
