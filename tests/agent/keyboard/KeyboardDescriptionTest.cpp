// The shipped interface description of the keyboard: what the key map, the latches and the key
// buttons rely on in both layouts.
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "platform/appkit/NSButton.h"
#include "platform/foundation/ClassRegistry.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr long kModifierTags[] = {42, 55, 66, 67, 68, 69, 70, 72, 73};
// Letters, digits, punctuation, space, delete and the arrows repeat while held.
bool isContinuousTag(long tag) {
    // The gaps are the top row 0 to 13, the modifiers, and 28 and 54, which neither repeat nor
    // toggle.
    return (tag >= 14 && tag <= 27) || (tag >= 29 && tag <= 41) || (tag >= 43 && tag <= 53) ||
           (tag >= 56 && tag <= 65) || tag == 71 || (tag >= 74 && tag <= 77);
}
bool isModifierTag(long tag) { return std::find(std::begin(kModifierTags), std::end(kModifierTags), tag) != std::end(kModifierTags); }

// A multiset keeps duplicates, so a tag carried by two buttons of one layout makes the comparison
// fail instead of vanishing.
std::multiset<long> tagsOf(const std::vector<QV_KeyboardButton*>& buttons) {
    std::multiset<long> tags;
    for (auto* button : buttons) tags.insert(button->tag());
    return tags;
}

// Shared edges count as inside, so a key may touch the border of its container.
bool contains(const NSRect& outer, const NSRect& inner) {
    return NSMinX(inner) >= NSMinX(outer) && NSMinY(inner) >= NSMinY(outer) && NSMaxX(inner) <= NSMaxX(outer) &&
           NSMaxY(inner) <= NSMaxY(outer);
}
// Keys that only share an edge have an empty intersection and do not count as overlapping.
bool overlap(const NSRect& a, const NSRect& b) { return !NSIsEmptyRect(NSIntersectionRect(a, b)); }

// Visits a view before its subviews, depth first, so the root passed in is checked as well.
template <class Visit>
void forEachView(NSView& view, const Visit& visit) {
    visit(view);
    for (const auto& subview : view.subviews()) forEachView(*subview, visit);
}

}  // namespace

using ShippedKeyboard = ShippedKeyboardTest;

// The standard layout must give 80 buttons: tags 0 to 77 once each, plus the layout key and the
// close button. The function layout gives 17: tags 0 to 13, fn (67) and the same two controls.
// Comparing whole multisets catches a missing, an extra and a doubled key alike.
TEST_F(ShippedKeyboard, TheStandardLayoutHoldsEveryTagOnceAndTheFunctionLayoutTheTopRowWithFn) {
    std::multiset<long> standard{kLayoutKeyTag, kCloseButtonTag};
    for (long tag = 0; tag <= 77; ++tag) standard.insert(tag);
    EXPECT_EQ(tagsOf(keys(false)), standard);

    std::multiset<long> function{67, kLayoutKeyTag, kCloseButtonTag};
    for (long tag = 0; tag <= 13; ++tag) function.insert(tag);
    EXPECT_EQ(tagsOf(keys(true)), function);

    // Nothing else in the two containers, and nothing below the keys.
    for (const auto& container : {controller->standardKeyContainerView(), controller->functionKeyContainerView()}) {
        // The tag lists above hold key buttons only and cannot reveal a view of another class, so
        // the containers' direct children are walked too. The ASSERT on the cast must stop the
        // test, because the next checks use the pointer.
        for (const auto& view : container->subviews()) {
            auto* button = dynamic_cast<QV_KeyboardButton*>(view.get());
            ASSERT_TRUE(button) << "a " << view->className() << " among the keys";
            EXPECT_TRUE(dynamic_cast<QV_KeyboardButtonCell*>(button->buttonCell())) << "key " << button->tag();
            EXPECT_TRUE(button->subviews().empty()) << "key " << button->tag();
        }
    }
}

// A view that is no key but carries a tag from 0 to 77 could be returned by viewWithTag() in place
// of the key. The test first rules out such views in the whole tree, then checks what the lookup
// returns.
TEST_F(ShippedKeyboard, OnlyKeysCarryATagOfTheKeyMap) {
    std::set<NSView*> keyViews;
    // Keys of both layouts are collected, since tags 0 to 13 and 67 exist in each of them.
    for (auto* button : allKeys())
        if (button->tag() >= 0 && button->tag() <= 77) keyViews.insert(button);
    forEachView(*controller->view(), [&](NSView& view) {
        if (view.tag() >= 0 && view.tag() <= 77) {
            EXPECT_TRUE(keyViews.count(&view)) << view.className() << " carries the key map's tag " << view.tag();
        }
    });
    for (long tag = 0; tag <= 77; ++tag) {
        NSView* found = controller->view()->viewWithTag(tag);
        ASSERT_TRUE(found) << tag;
        // For a tag that sits in both layouts, the lookup from the root must meet the standard
        // layout's button, not the one in the function layout.
        EXPECT_EQ(found->superview(), controller->standardKeyContainerView().get()) << tag;
    }
}

TEST_F(ShippedKeyboard, ModifiersAreToggleButtonsAndLettersDigitsPunctuationSpaceDeleteAndArrowsRepeat) {
    for (auto* button : allKeys()) {
        SCOPED_TRACE(testing::Message() << "key " << button->tag());
        // Compared as equal booleans, so this fails both for a modifier that does not toggle and
        // for an ordinary key that does. The next line works the same way for repeating.
        EXPECT_EQ(button->buttonCell()->togglesState(), isModifierTag(button->tag()));
        EXPECT_EQ(button->isContinuous(), isContinuousTag(button->tag()));
        // A toggle that loaded in the on state would look latched before anyone had tapped it.
        EXPECT_EQ(button->state(), NSOffState);
    }
}

TEST_F(ShippedKeyboard, EveryActionGoesToTheController) {
    // Only these two controls have an action of their own; a tag not found here must send
    // keyPressed:.
    const std::map<long, std::string> controls{{kLayoutKeyTag, "toggleKeyboard:"}, {kCloseButtonTag, "closeButtonPressed:"}};
    for (auto* button : allKeys()) {
        SCOPED_TRACE(testing::Message() << "key " << button->tag());
        EXPECT_EQ(button->target(), controller);
        auto control = controls.find(button->tag());
        EXPECT_EQ(button->action(), control != controls.end() ? control->second : "keyPressed:");
        // Actions are plain strings, so a misspelt one would show only when the key is tapped.
        // Asking the controller finds it here.
        EXPECT_TRUE(controller->respondsToSelector(button->action()));
    }
    ASSERT_TRUE(controller->closeButton());
    EXPECT_EQ(controller->closeButton().get(), key(kCloseButtonTag));
}

TEST_F(ShippedKeyboard, KeysShowTheirCharactersAsAUSKeyboardDoes) {
    struct Titles {
        long tag;
        std::map<std::string, std::string> titles;
    };
    const Titles cases[] = {
        {43, {{"regular", "a"}, {"shift", "A"}, {"alt", "å"}, {"shift+alt", "Å"}, {"cmd", "a"}, {"fn", "a"}}},
        {15, {{"regular", "1"}, {"shift", "!"}, {"alt", "¡"}, {"shift+alt", "⁄"}, {"cmd", "1"}, {"fn", "1"}}},
        {39, {{"regular", "["}, {"shift", "{"}, {"alt", "“"}, {"shift+alt", "”"}, {"cmd", "["}, {"fn", "["}}},
        // The colon separates titles, so shifted semicolon shows the ratio sign.
        {52, {{"regular", ";"}, {"shift", "∶"}, {"alt", "…"}, {"shift+alt", "Ú"}, {"cmd", ";"}, {"fn", ";"}}},
        {1, {{"regular", " "}, {"shift", " "}, {"alt", " "}, {"shift+alt", " "}, {"cmd", " "}, {"fn", "F1"}}},
        {12, {{"regular", " "}, {"shift", " "}, {"alt", " "}, {"shift+alt", " "}, {"cmd", " "}, {"fn", "F12"}}},
        {74, {{"regular", " "}, {"shift", " "}, {"alt", " "}, {"shift+alt", " "}, {"cmd", " "}, {"fn", " "}}},
        {0, {{"regular", "esc"}}},
        {55, {{"regular", "shift"}}},
        {71, {{"regular", ""}}},
    };
    // Whole maps are compared, so a title for an unexpected state fails as well as a wrong one.
    // Escape, for instance, must have a regular title and nothing else.
    for (const auto& c : cases) EXPECT_EQ(key(c.tag)->titles(), c.titles) << "key " << c.tag;
    // The top row is the same in both layouts.
    for (long tag = 0; tag <= 13; ++tag) EXPECT_EQ(key(tag, true)->titles(), key(tag)->titles()) << "key " << tag;
}

// A key's picture must stay while it shows a single space, so every key with a picture has " " for
// its regular title and only pictures' placeholders or fn titles among its modifier titles.
TEST_F(ShippedKeyboard, KeysWithAPictureFindItInTheBundleAndKeepItInEveryState) {
    // The count keeps the test from passing emptily: if no picture loaded, the loop would skip
    // every button and check nothing.
    size_t pictures = 0;
    for (auto* button : allKeys()) {
        if (!button->image()) continue;
        ++pictures;
        SCOPED_TRACE(testing::Message() << "key " << button->tag());
        // The six states are regular, shift, alt, shift+alt, cmd and fn. A state without a title
        // would otherwise go unnoticed by the loop below.
        EXPECT_EQ(button->titles().size(), 6u);
        // Only the fn titles of tags 1 to 12 are exempt, because there F1 to F12 replace the
        // picture. Tag 13 has a picture but no F title, so its fn title must be a space too.
        for (const auto& [state, title] : button->titles())
            if (state != "fn" || button->tag() < 1 || button->tag() > 12) {
                EXPECT_EQ(title, " ") << state;
            }
    }
    // The top row but escape, the arrows, the layout key and the close button, in their layouts.
    EXPECT_EQ(pictures, 2u * 15 + 4);
}

TEST_F(ShippedKeyboard, KeysLieInsideTheirLayoutWithoutOverlapping) {
    for (bool function : {false, true}) {
        SCOPED_TRACE(function ? "function layout" : "standard layout");
        std::vector<QV_KeyboardButton*> layout = keys(function);
        // Key frames are in their container's coordinates, so they are compared with the
        // container's bounds and need no conversion.
        NSRect bounds = (function ? controller->functionKeyContainerView() : controller->standardKeyContainerView())->bounds();
        for (size_t i = 0; i < layout.size(); ++i) {
            NSRect a = layout[i]->frame();
            EXPECT_TRUE(contains(bounds, a)) << "key " << layout[i]->tag();
            // A key squeezed to no height would pass both the containment and the overlap check,
            // since an empty rectangle overlaps nothing. The minimum height catches that.
            EXPECT_GE(a.size.height, 5.0) << "key " << layout[i]->tag();
            // Starting at i + 1 compares each pair once and never a key with itself.
            for (size_t j = i + 1; j < layout.size(); ++j)
                EXPECT_FALSE(overlap(a, layout[j]->frame())) << layout[i]->tag() << " and " << layout[j]->tag();
        }
    }
}
