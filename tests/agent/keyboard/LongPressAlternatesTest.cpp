// Long-press alternates: with "LongPressAlternates" on, a held letter or symbol shows its alternates
// above itself after the repeat delay, the one the pointer comes up over is typed as text, and
// nothing else is; keys without alternates, and every key with the setting off, repeat as before.
#include "agent/keyboard/KeyMap.h"
#include "agent/keyboard/QV_KeyAlternates.h"
#include "agent/keyboard/QV_KeyAlternatesPopup.h"
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "platform/appkit/UIAutomation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UnicodeText.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include <algorithm>

namespace {

// Tags pick out buttons, while the codes on the next line are what the posts carry, so the two
// ranges must not be mixed: tag 56 is the Z key, but code 56 is shift. The Y and Z names follow
// the US titles; under the German layout tag 34 shows z and tag 56 shows y.
constexpr long kETag = 31, kQTag = 29, kYTag = 34, kZTag = 56, kCommandTag = 70;
constexpr uint16_t kECode = 14, kQCode = 12, kShiftCode = 56, kCommandCode = 55;
constexpr uint32_t kShift = 0x20000, kCommand = 0x100000;

class LongPress : public ShippedKeyboardTest {
protected:
    // Runs before SetUp, so the setting is already on when the controller is built. A test that
    // needs it off writes 0 itself.
    LongPress() { writeSetting("LongPressAlternates", Value(1)); }

    // Leaves the pointer down. The test then moves the clock and ends the hold with release or
    // releaseOver.
    void press(long tag) { EXPECT_EQ(UIAutomation::press({sharedFrom<NSView>(key(tag))}), ""); }
    // The titles the popup shows, or none while it is hidden.
    std::vector<std::string> shown() const {
        std::vector<std::string> titles;
        const auto& popup = controller->alternatesPopup();
        // The popup may not exist yet, or may exist and be hidden, itself or through an ancestor;
        // both count as showing nothing.
        if (!popup || popup->isHiddenOrHasHiddenAncestor()) return titles;
        for (const auto& alternate : popup->alternates()) titles.push_back(alternate->title());
        return titles;
    }
    std::string releaseOver(const std::string& title) {
        UILookup alternate = UIAutomation::findByTitle(title);
        // When no element has the title, the pointer is not released and the lookup's error is
        // returned, so the caller's comparison fails with the reason in its message.
        return alternate.ok() ? UIAutomation::releaseOver(alternate.element) : alternate.error;
    }
    // Reading does not clear the events, unlike takePosts, so a second call in one test also
    // returns the earlier texts.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& event : vm.events().ofKind("text")) out.push_back(event["text"]);
        return out;
    }
    // Key downs of the code posted while the key is held for `seconds` and let go.
    size_t downsWhileHeld(long tag, uint16_t code, double seconds) {
        // Earlier posts are dropped first, so the count covers this press alone. The posts are
        // read after the release, which also counts a key down that comes when the key is let go.
        takePosts();
        press(tag);
        Clock::shared().advance(seconds);
        EXPECT_EQ(UIAutomation::release(), "");
        auto posts = vm.hid().posts();
        vm.hid().clearPosts();
        return size_t(std::count_if(posts.begin(), posts.end(), [&](const PostedHIDEvent& p) {
            return p.type == NX_KEYDOWN && p.keyCode() == code;
        }));
    }
};

// The order counts: the popup and the shipped list are both compared with this element by element.
const std::vector<std::string> kAlternatesOfE{"é", "è", "ê", "ë", "ē", "ė", "ę"};

}  // namespace

TEST_F(LongPress, AHeldKeyShowsItsAlternatesAfterTheRepeatDelayAndTypesTheOneReleasedOver) {
    vm.events().clear();
    press(kETag);
    Clock::shared().advance(0.99);  // the delay is 1 / KeyRepeatDelay, 1 second by default
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(takePosts().empty()) << "the key waits to see whether it is held";
    // Together with the 0.99 s above this makes exactly 1 s, so the two checks pin the delay from
    // both sides.
    Clock::shared().advance(0.01);
    EXPECT_EQ(shown(), kAlternatesOfE);

    // Sliding over an alternate gives it the face of a latched key.
    const auto& popup = controller->alternatesPopup();
    // Index 1 is è. The test hovers over this one but later releases over é, so the typed text has
    // to follow the place of release and not the last highlighted alternate.
    NSButton& grave = *popup->alternates()[1];
    EXPECT_NE(dynamic_cast<QV_KeyboardButtonCell*>(grave.cell()), nullptr);
    // The middle of the button is converted from its own coordinates to the window's, which is
    // what a null view means here.
    controller->pointerMovedOverAlternates(grave.convertPointToView({NSMidX(grave.bounds()), NSMidY(grave.bounds())}, nullptr));
    EXPECT_EQ(grave.state(), NSOnState);
    EXPECT_EQ(popup->alternates()[0]->state(), NSOffState);

    EXPECT_EQ(releaseOver("é"), "");
    EXPECT_EQ(texts(), std::vector<std::string>{"é"});
    EXPECT_TRUE(takePosts().empty()) << "the e itself is not typed";
    EXPECT_TRUE(shown().empty());
}

TEST_F(LongPress, ReleasedWithoutSlidingItTypesNothingAndATapTypesTheKeyWhenLetGo) {
    press(kETag);
    Clock::shared().advance(1.0);
    ASSERT_FALSE(shown().empty());
    // The pointer is still over the key itself and not over an alternate, so the popup closes with
    // neither a text nor a key post.
    EXPECT_EQ(UIAutomation::release(), "");
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(takePosts().empty());
    EXPECT_TRUE(texts().empty());

    press(kETag);
    // A key that has alternates posts nothing at the press; its key down and key up both come with
    // the release below.
    EXPECT_TRUE(takePosts().empty());
    EXPECT_EQ(UIAutomation::release(), "");
    EXPECT_EQ(takePosts(), expected({keyDown(kECode), keyUp(kECode)}));
    // Waits past the 1 s delay to show that the release also ended the pending wait for the popup.
    Clock::shared().advance(2.0);
    EXPECT_TRUE(shown().empty()) << "a tap shows nothing later";
}

TEST_F(LongPress, KeysWithoutAlternatesRepeatAndWithTheSettingOffEveryKeyRepeatsAsBefore) {
    writeSetting("KeyRepeat", Value(10.0f));
    writeSetting("KeyRepeatDelay", Value(2.0f));
    // The rates were written after the buttons were made, so each button is told to take them up.
    // The delay becomes 1 / 2 = 0.5 s and the interval 1 / 10 = 0.1 s.
    for (QV_KeyboardButton* button : allKeys()) button->keyboardRepeatPrefChanged();
    // Ideally seven downs: one at 0 s and six from 0.5 s to 1.0 s. The bound of 5 below leaves
    // room for rounding at the ends.
    size_t q = downsWhileHeld(kQTag, kQCode, 1.0);
    EXPECT_GE(q, 5u) << "at the press, then from 0.5 s on every 0.1 s";
    writeSetting("LongPressAlternates", Value(0));
    // An equal count means that e, which does have alternates, now posts at the press and repeats
    // at the same rate as q.
    EXPECT_EQ(downsWhileHeld(kETag, kECode, 1.0), q);
    EXPECT_TRUE(shown().empty());
}

TEST_F(LongPress, ShiftLatchedOffersCapitalsAndIsReleasedBeforeTheText) {
    tap(kShiftTag);
    // Throws away the post and the event made by latching shift, so that what is checked below
    // comes from the long press alone.
    takePosts();
    vm.events().clear();
    press(kETag);
    Clock::shared().advance(1.0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"É", "È", "Ê", "Ë", "Ē", "Ė", "Ę"}));
    EXPECT_EQ(releaseOver("Ê"), "");
    EXPECT_EQ(takePosts(), expected({flagsChanged(kShiftCode, 0)}));
    auto events = vm.events().all();
    // Posts and texts are read through separate calls, so their relative order shows only in the
    // common event list: first the shift release, then the text.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["kind"], "hid");
    EXPECT_EQ(events[1]["kind"], "text");
    EXPECT_EQ(events[1]["text"], "Ê");
    EXPECT_EQ(key(kShiftTag)->state(), NSOffState);
}

TEST_F(LongPress, WithCommandLatchedTheKeyIsAShortcutAndActsAtOnce) {
    tap(kCommandTag);
    takePosts();
    press(kETag);
    // All of this is posted while the pointer is still down, including the release of command, so
    // there is no wait for a popup.
    EXPECT_EQ(takePosts(), expected({keyDown(kECode, kCommand), keyUp(kECode, kCommand), flagsChanged(kCommandCode, 0)}));
    Clock::shared().advance(1.0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(UIAutomation::release(), "");
}

TEST_F(LongPress, UnderAnotherLayoutTheAlternatesAreThoseOfWhatTheKeyShows) {
    ASSERT_TRUE(vm.desktop().setKeyboardLayout("de"));
    // The layout change is delivered on the main run loop; advancing by nothing lets it arrive
    // before the key is pressed.
    Clock::shared().advance(0);
    press(kYTag);
    Clock::shared().advance(1.0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"ž", "ź", "ż"}));
    // Closes the first popup without a choice, which is why ý is the only text at the end.
    EXPECT_EQ(UIAutomation::release(), "");
    press(kZTag);
    Clock::shared().advance(1.0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"ÿ", "ý"}));
    EXPECT_EQ(releaseOver("ý"), "");
    EXPECT_EQ(texts(), std::vector<std::string>{"ý"});
}

TEST_F(LongPress, EveryPopupLiesInsideTheKeyboardAboveTheMiddleOfItsKey) {
    NSView* keyboard = controller->view();
    QV_KeyAlternates shipped = QV_KeyAlternates::fromBundle(*NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Clavora.app"));
    size_t checked = 0;
    for (QV_KeyboardButton* button : keys()) {
        for (const char* state : {"regular", "shift"}) {
            auto title = button->titles().find(state);
            if (title == button->titles().end()) continue;
            const auto& alternates = shipped.of(title->second);
            if (alternates.empty()) continue;
            // Called directly, without a press or a delay, so each key's popup can be measured in
            // turn.
            controller->showAlternates(*button, alternates);
            NSRect popup = controller->alternatesPopup()->frame();
            // The key's bounds are brought into the keyboard view's coordinates to be compared
            // with the popup's frame.
            NSRect below = button->convertRectToView(button->bounds(), keyboard);
            NSRect area = keyboard->bounds();
            EXPECT_TRUE(NSMinX(popup) >= NSMinX(area) && NSMaxX(popup) <= NSMaxX(area) && NSMinY(popup) >= NSMinY(area) &&
                        NSMaxY(popup) <= NSMaxY(area))
                << title->second;
            // The popup's lower edge has to be above the key's middle, so it may still cover the
            // upper half of the key.
            EXPECT_GT(NSMinY(popup), NSMidY(below)) << title->second;
            ++checked;
        }
    }
    controller->dismissAlternates();
    // Keeps the loop from passing with hardly anything checked, for example if the titles no
    // longer matched the list.
    EXPECT_GE(checked, 30u);
}

TEST(KeyAlternates, TheShippedListOffersTypableTextAndAnyOtherShapeIsRefused) {
    auto bundle = NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Clavora.app");
    ASSERT_TRUE(bundle);
    auto path = bundle->pathForResource("LongPressAlternates", "plist");
    ASSERT_TRUE(path);
    std::string error;
    auto list = PropertyList::readFile(*path, &error);
    ASSERT_TRUE(list) << error;
    auto shipped = QV_KeyAlternates::fromPropertyList(*list, &error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_EQ(shipped->of("e"), kAlternatesOfE);
    EXPECT_EQ(shipped->of("a"), (std::vector<std::string>{"à", "á", "â", "ä", "æ", "ã", "å", "ā"}));
    EXPECT_TRUE(shipped->of("q").empty());
    // Walks the raw property list, so every character in it is covered and not just the ones
    // looked up above. Control characters below 0x20 are not allowed in an alternate.
    for (const auto& [character, alternates] : *list->asDictionary())
        for (const Value& alternate : *alternates.asArray()) {
            auto scalars = unicodeScalars(*alternate.asString());
            ASSERT_TRUE(scalars) << character;
            EXPECT_TRUE(std::none_of(scalars->begin(), scalars->end(), [](char32_t c) { return c < 0x20; })) << character;
        }

    struct Refused {
        const char* what;
        Value list;
    };
    // Each row breaks one rule of the shape, a dictionary from a character to a non-empty array of
    // non-empty strings. The last two go one past a limit, the smallest excess that must be
    // refused.
    const Refused refused[] = {
        {"a list", Value(Value::Array{})},
        {"no list", Value(Value::Dictionary{{"e", Value("é")}})},
        {"an empty list", Value(Value::Dictionary{{"e", Value(Value::Array{})}})},
        {"a number", Value(Value::Dictionary{{"e", Value(Value::Array{Value(1)})}})},
        {"an empty alternate", Value(Value::Dictionary{{"e", Value(Value::Array{Value("")})}})},
        {"too many", Value(Value::Dictionary{{"e", Value(Value::Array(QV_KeyAlternates::kMaximumAlternates + 1, Value("é")))}})},
        {"too long", Value(Value::Dictionary{{"e", Value(Value::Array{Value(std::string(QV_KeyAlternates::kMaximumLength + 1, 'e'))})}})},
    };
    for (const Refused& r : refused) EXPECT_FALSE(QV_KeyAlternates::fromPropertyList(r.list, &error)) << r.what;
}
