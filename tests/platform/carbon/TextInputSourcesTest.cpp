// The keyboard layout input source on the virtual machine: what its layouts' keys type, the
// translation's refusals, and the notification when the machine switches layouts.
#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string keyCap(const TISInputSourceRef& source, uint16_t keyCode, uint32_t modifiers) {
    std::string text = "?";
    EXPECT_EQ(UCKeyTranslate(source->unicodeKeyLayoutData.get(), keyCode, kUCKeyActionDisplay, (modifiers >> 8) & 0xFF,
                             &text),
              noErr);
    return text;
}

// Virtual key codes of the ANSI positions.
constexpr uint16_t kY = 16, kZ = 6, kSemicolon = 41, kTwo = 19, kQ = 12, kE = 14, kGrave = 50, kSpace = 49;

}  // namespace

TEST(TextInputSources, EachLayoutOfTheMachineTypesItsOwnCharacters) {
    struct Case {
        const char* layout;
        uint16_t keyCode;
        uint32_t modifiers;
        const char* types;
    };
    const Case cases[] = {
        {"us", kY, 0, "y"},
        {"us", kY, shiftKey, "Y"},
        {"us", kY, optionKey, "y"},  // a two-level layout: option reaches no other level
        {"us", kTwo, shiftKey, "@"},
        {"us", kTwo, alphaLock, "2"},  // caps lock capitalises letters only
        {"us", kSpace, shiftKey, " "},
        {"de", kY, 0, "z"},
        {"de", kZ, 0, "y"},
        {"de", kSemicolon, 0, "ö"},
        {"de", kSemicolon, alphaLock, "Ö"},
        {"de", kSemicolon, alphaLock | shiftKey, "Ö"},
        {"de", kTwo, shiftKey, "\""},
        {"de", kQ, optionKey, "@"},
        {"de", kE, shiftKey | optionKey, "€"},
        {"de", kGrave, 0, "^"},  // a dead key shows its accent
        {"fr", kQ, 0, "a"},
        {"fr", kTwo, 0, "é"},
        {"fr", kTwo, shiftKey, "2"},
        {"fr", kSemicolon, 0, "m"},
    };
    VirtualDesktop& desktop = VirtualMachine::shared().desktop();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " key " + std::to_string(c.keyCode));
        ASSERT_TRUE(desktop.setKeyboardLayout(c.layout));
        TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
        ASSERT_TRUE(source);
        EXPECT_EQ(source->inputSourceID, c.layout);
        EXPECT_EQ(keyCap(source, c.keyCode, c.modifiers), c.types);
    }
    EXPECT_EQ(TISCopyCurrentKeyboardLayoutInputSource()->localizedName, "French");
}

TEST(TextInputSources, TheTranslationRefusesWhatItCannotAnswer) {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    ASSERT_TRUE(source);
    const UCKeyboardLayout* layout = source->unicodeKeyLayoutData.get();
    std::string text = "left over";
    EXPECT_EQ(UCKeyTranslate(layout, kY, kUCKeyActionUp, 0, &text), noErr);
    EXPECT_EQ(text, "");  // a key going up types nothing
    EXPECT_EQ(UCKeyTranslate(layout, kY, kUCKeyActionDown, 0, &text), noErr);
    EXPECT_EQ(text, "y");
    EXPECT_EQ(UCKeyTranslate(layout, 0x7A, kUCKeyActionDown, 0, &text), noErr);
    EXPECT_EQ(text, "") << "F1 types no character";
    EXPECT_EQ(UCKeyTranslate(layout, kY, 7, 0, &text), paramErr);
    EXPECT_EQ(UCKeyTranslate(nullptr, kY, kUCKeyActionDown, 0, &text), paramErr);
    EXPECT_EQ(UCKeyTranslate(layout, kY, kUCKeyActionDown, 0, nullptr), paramErr);
}

TEST(TextInputSources, ASwitchOfTheMachinesLayoutIsAnnouncedOnceOnTheMainRunLoop) {
    TISCopyCurrentKeyboardLayoutInputSource();  // starts the notification
    std::vector<std::string> announced;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kTISNotifySelectedKeyboardInputSourceChanged, nullptr,
        [&](NSNotification*) { announced.push_back(TISCopyCurrentKeyboardLayoutInputSource()->inputSourceID); });
    VirtualMachine& vm = VirtualMachine::shared();
    vm.events().clear();

    EXPECT_TRUE(vm.desktop().setKeyboardLayout("de"));
    EXPECT_TRUE(announced.empty());
    Clock::shared().advance(0);
    EXPECT_EQ(announced, std::vector<std::string>{"de"});

    EXPECT_TRUE(vm.desktop().setKeyboardLayout("de"));  // no change
    EXPECT_FALSE(vm.desktop().setKeyboardLayout("klingon"));
    Clock::shared().advance(0);
    EXPECT_EQ(announced, std::vector<std::string>{"de"});
    EXPECT_EQ(vm.desktop().keyboardLayout(), "de");
    auto recorded = vm.events().ofKind("keyboardLayout");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["name"], "de");
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST(TextInputSources, AMachineStateWithoutOrWithAnUnknownLayoutTypesWithTheUSOne) {
    nlohmann::json state = MachineState::initial().toJSON();
    state.erase("keyboardLayout");  // written before machines had layouts
    std::string error;
    auto older = MachineState::fromJSON(state, &error);
    ASSERT_TRUE(older) << error;
    EXPECT_EQ(older->keyboardLayout, "us");
    state["keyboardLayout"] = 7;
    EXPECT_FALSE(MachineState::fromJSON(state, &error));
    EXPECT_EQ(error, "state.keyboardLayout is not a string");

    VirtualMachine::shared().change([](MachineState& s) { s.keyboardLayout = "tengwar"; });
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->inputSourceID, "us");
    EXPECT_EQ(keyCap(source, kY, 0), "y");
}
