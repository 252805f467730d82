// The keyboard layout and typed text of the live X11 backend against a private X server: the layout
// follows setxkbmap and its key caps are what the keys type, and text types through a spare keycode
// that is emptied again, leaving the keymap, key positions and hot keys as they were.
#include "platform/carbon/CarbonBackend.h"
#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOHIDSystem.h"
#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XcbXkb.h"
#include "platform/x11/XTestTextTyper.h"
#include "tests/support/HIDSystemConnection.h"
#include "tests/support/LiveDesktopTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint16_t kY = 16, kZ = 6, kSemicolon = 41, kTwo = 19, kQ = 12, kE = 14, kA = 0;

class LiveText : public LiveBackendTest {
protected:
    void SetUp() override {
        LiveBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        connect = openHIDSystemConnection();
        ASSERT_NE(connect, IO_OBJECT_NULL);
    }

    void type(uint16_t keyCode, uint32_t flags) {
        NXEventData data{};
        data.key.keyCode = keyCode;
        for (UInt32 type : {NX_KEYDOWN, NX_KEYUP})
            EXPECT_EQ(IOHIDPostEvent(connect, type, {}, &data, kNXEventDataVersion, flags, kIOHIDSetGlobalEventFlags),
                      kIOReturnSuccess);
    }
    std::string keymapText() {
        char* text = xkb_keymap_get_as_string(backend->keymap().keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
        std::string copy = text ? text : "";
        std::free(text);
        return copy;
    }

    io_connect_t connect = IO_OBJECT_NULL;
};

}  // namespace

TEST_F(LiveText, TheLayoutFollowsSetxkbmapAndItsKeyCapsAreWhatTheKeysType) {
    TISInputSourceRef us = TISCopyCurrentKeyboardLayoutInputSource();
    ASSERT_TRUE(us);
    EXPECT_EQ(us->inputSourceID, "us");
    int announced = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kTISNotifySelectedKeyboardInputSourceChanged, nullptr, [&](NSNotification*) { ++announced; });
    ASSERT_EQ(runProgram({"setxkbmap", "-display", x.display(), "de"}).status, 0);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return announced > 0 && TISCopyCurrentKeyboardLayoutInputSource()->inputSourceID == "de"; }, 10));
    TISInputSourceRef german = TISCopyCurrentKeyboardLayoutInputSource();
    EXPECT_EQ(german->localizedName, "German");

    struct Case {
        uint16_t keyCode;
        uint32_t modifiers;  // for the key cap
        uint32_t flags;      // for the key's HID events
        const char* types;
    };
    const Case cases[] = {
        {kY, 0, 0, "z"},
        {kZ, 0, 0, "y"},
        {kSemicolon, 0, 0, "ö"},
        {kTwo, shiftKey, NX_SHIFTMASK, "\""},
        {kQ, optionKey, NX_ALTERNATEMASK, "@"},  // option is the third level (AltGr) here
        {kE, shiftKey | optionKey, NX_SHIFTMASK | NX_ALTERNATEMASK, "€"},
    };
    std::string caps;
    for (const Case& c : cases) {
        std::string cap;
        ASSERT_EQ(UCKeyTranslate(german->unicodeKeyLayoutData.get(), c.keyCode, kUCKeyActionDisplay, c.modifiers >> 8, &cap),
                  noErr);
        EXPECT_EQ(cap, c.types) << "key " << c.keyCode;
        caps += cap;
        type(c.keyCode, c.flags);
    }
    type(kA, 0);  // no modifier left held
    recorder->collectText(caps + "a");
    EXPECT_EQ(recorder->typed(), caps + "a");

    // The old layout's data answers for the map it was read from.
    std::string cap;
    UCKeyTranslate(us->unicodeKeyLayoutData.get(), kY, kUCKeyActionDisplay, 0, &cap);
    EXPECT_EQ(cap, "y");
    ASSERT_EQ(runProgram({"setxkbmap", "-display", x.display(), "de", "-variant", "nodeadkeys"}).status, 0);
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return TISCopyCurrentKeyboardLayoutInputSource()->inputSourceID == "de(nodeadkeys)"; }, 10));
}

// Of the keyboard's state only the group is followed: a layout switch another client makes is
// heard, though modifiers and pointer buttons are not.
TEST_F(LiveText, TheLayoutFollowsTheGroupAnotherClientLocks) {
    ASSERT_EQ(runProgram({"setxkbmap", "-display", x.display(), "us,de"}).status, 0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return TISCopyCurrentKeyboardLayoutInputSource()->inputSourceID == "us"; }, 10));
    xcb_connection_t* other = xcb_connect(x.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    std::free(xcb_xkb_use_extension_reply(other, xcb_xkb_use_extension(other, 1, 0), nullptr));
    for (uint8_t group : {1, 0}) {
        xcb_xkb_latch_lock_state(other, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
        xcb_flush(other);
        const char* expected = group ? "de" : "us";
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return TISCopyCurrentKeyboardLayoutInputSource()->inputSourceID == expected; }, 10))
            << "group " << int(group);
    }
    xcb_disconnect(other);
}

TEST_F(LiveText, TextTypesThroughASpareKeycodeAndLeavesKeysHotKeysAndTheKeymapAsTheyWere) {
    int hotKeyEvents = 0;
    CarbonBackend::current().setHotKeyHandler([&](uint16_t, uint32_t, bool) {
        ++hotKeyEvents;
        return true;
    });
    ASSERT_TRUE(CarbonBackend::current().registerHotKey(46, 0x120000));  // command-shift-M
    std::string before = keymapText();

    EXPECT_EQ(IOHIDPostUnicodeString(connect, "é€"), kIOReturnSuccess);
    EXPECT_EQ(IOHIDPostUnicodeString(connect, "ž"), kIOReturnSuccess);
    type(kA, 0);  // a key by its position, while the spare keycodes are mapped
    recorder->collectText("é€ža");
    EXPECT_EQ(recorder->typed(), "é€ža");
    EXPECT_EQ(recorder->pressedKeysyms(), (std::vector<std::string>{"eacute", "EuroSign", "zcaron", "a"}));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return keymapText() != before; }, 10)) << "the spare keycodes are mapped";

    Clock::shared().advance(XTestTextTyper::kRestoreDelaySeconds);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return keymapText() == before; }, 10)) << "emptied again";
    x.xdotool({"key", "super+shift+m"});
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return hotKeyEvents == 2; }, 10)) << "pressed and released";
    type(kA, 0);
    recorder->collectText("é€žaa");
    EXPECT_EQ(recorder->typed(), "é€žaa");
}
