// Key titles that follow the machine's keyboard layout: the keys that type a character show what
// they type under it, in every modifier state, retitled at once when the layout changes; under
// the US layout every key shows its interface description's titles exactly.
#include "agent/keyboard/KeyMap.h"
#include "platform/foundation/Clock.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Titles = std::map<std::string, std::string>;

class LayoutTitles : public ShippedKeyboardTest {
protected:
    void switchTo(const char* layout) {
        ASSERT_TRUE(vm.desktop().setKeyboardLayout(layout));
        Clock::shared().advance(0);  // the change arrives on the main run loop
    }
    // What the number row shows now, key by key.
    std::string numberRow() const {
        std::string row;
        for (long tag = 14; tag <= 26; ++tag) row += key(tag)->title();
        return row;
    }
    // Every key's title, alternate title and titles by state, in both layouts.
    std::vector<std::tuple<std::string, std::string, Titles>> everyKeysTitles() const {
        std::vector<std::tuple<std::string, std::string, Titles>> all;
        for (QV_KeyboardButton* button : allKeys()) all.emplace_back(button->title(), button->alternateTitle(), button->titles());
        return all;
    }
};

}  // namespace

TEST_F(LayoutTitles, UnderTheGermanLayoutKeysShowWhatTheyTypeInEveryState) {
    switchTo("de");
    struct Case {
        long tag;
        Titles titles;
    };
    const Case cases[] = {
        {34, {{"regular", "z"}, {"shift", "Z"}, {"alt", "←"}, {"shift+alt", "¥"}, {"cmd", "z"}, {"fn", "z"}}},
        {56, {{"regular", "y"}, {"shift", "Y"}, {"alt", "»"}, {"shift+alt", "›"}, {"cmd", "y"}, {"fn", "y"}}},
        {52, {{"regular", "ö"}, {"shift", "Ö"}, {"alt", "˝"}, {"shift+alt", "◌̣"}, {"cmd", "ö"}, {"fn", "ö"}}},
        {29, {{"regular", "q"}, {"shift", "Q"}, {"alt", "@"}, {"shift+alt", "Ω"}, {"cmd", "q"}, {"fn", "q"}}},
        // A colon separates the titles: the one the layout types shows as the ratio sign.
        {64, {{"regular", "."}, {"shift", "∶"}, {"alt", "…"}, {"shift+alt", "÷"}, {"cmd", "."}, {"fn", "."}}},
        // A dead key shows its accent.
        {14, {{"regular", "^"}, {"shift", "°"}, {"alt", "′"}, {"shift+alt", "″"}, {"cmd", "^"}, {"fn", "^"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key(c.tag)->titles(), c.titles) << "key " << c.tag;
        EXPECT_EQ(key(c.tag)->title(), c.titles.at("regular")) << "key " << c.tag;
    }
    EXPECT_EQ(numberRow(), "^1234567890ß´");
    tap(kShiftTag);
    EXPECT_EQ(numberRow(), "°!\"§$%&/()=?`");
    EXPECT_EQ(key(34)->title(), "Z");
}

TEST_F(LayoutTitles, ALayoutChangeRetitlesEveryKeyAtOnceInTheStateThatShowsAndRedrawsThem) {
    tap(kShiftTag);
    EXPECT_EQ(numberRow(), "~!@#$%^&*()_+");
    controller->view()->clearNeedsDisplayInSubtree();
    switchTo("fr");
    EXPECT_EQ(numberRow(), "~1234567890°+") << "shift stays latched, so the keys show the French shift titles";
    EXPECT_EQ(key(29)->title(), "A");
    EXPECT_TRUE(key(29)->needsDisplay());
    EXPECT_FALSE(key(kEscapeTag)->needsDisplay());
    tap(kShiftTag);
    EXPECT_EQ(numberRow(), "²&é\"'(-è_çà)=");
    EXPECT_EQ(key(29)->title(), "a");
}

TEST_F(LayoutTitles, PicturesModifiersAndNamedKeysKeepTheirsAndTheUSLayoutGivesBackTheDescriptionsTitles) {
    auto described = everyKeysTitles();
    switchTo("de");
    auto german = everyKeysTitles();
    size_t retitled = 0;
    std::vector<QV_KeyboardButton*> keys = allKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        bool types = keyMapEntry(keys[i]->tag()) && keyMapEntry(keys[i]->tag())->kind == KeyKind::Ordinary &&
                     keys[i]->interfaceTitle().size() == 1 && keys[i]->interfaceTitle() != " ";
        if (german[i] != described[i]) {
            ++retitled;
            EXPECT_TRUE(types) << "key " << keys[i]->tag() << " is no character key";
        }
    }
    EXPECT_GE(retitled, 30u);
    switchTo("fr");
    switchTo("us");
    EXPECT_EQ(everyKeysTitles(), described);
}
