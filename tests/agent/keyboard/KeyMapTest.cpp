// The key map, tag by tag, with and without the fn latch, as the HID system receives it.
#include "tests/agent/keyboard/KeyboardFixture.h"

#include "platform/appkit/NSCursor.h"

namespace {

struct Press {
    enum Kind { Code, Special, Nothing } kind;
    int value;
};
Press code(int keyCode) { return {Press::Code, keyCode}; }
Press special(int keyType) { return {Press::Special, keyType}; }
const Press nothing{Press::Nothing, 0};

enum After { ReleasesLatches, KeepsLatches };

struct Row {
    long tag;
    Press withoutFn;
    Press withFn;
    After after = ReleasesLatches;
};

// An ordinary key posts its code whatever the latches.
Row key(long tag, int keyCode) { return {tag, code(keyCode), code(keyCode)}; }

const Row kKeyMap[] = {
    {0, code(53), code(53), KeepsLatches},  // Escape
    {1, special(3), code(122)},  // brightness down / F1 (no floor: the setting is missing)
    {2, special(2), code(120)},
    {3, code(103), code(99)},  // F3 posts the F11 code in special-function mode
    {4, code(111), code(118)},  // F4 posts the F12 code
    {5, special(22), code(96)},
    {6, special(21), code(97)},
    {7, special(18), code(98)},
    {8, special(16), code(100)},
    {9, special(17), code(101)},
    {10, special(7), code(109)},
    {11, special(1), code(103)},
    {12, special(0), code(111)},
    {13, special(14), nothing},  // eject; nothing with fn
    key(14, 50), key(15, 18), key(16, 19), key(17, 20), key(18, 21), key(19, 23), key(20, 22),
    key(21, 26), key(22, 28), key(23, 25), key(24, 29), key(25, 27), key(26, 24), key(27, 51),
    key(28, 48), key(29, 12), key(30, 13), key(31, 14), key(32, 15), key(33, 17), key(34, 16),
    key(35, 32), key(36, 34), key(37, 31), key(38, 35), key(39, 33), key(40, 30), key(41, 42),
    key(43, 0), key(44, 1), key(45, 2), key(46, 3), key(47, 5), key(48, 4), key(49, 38),
    key(50, 40), key(51, 37), key(52, 41), key(53, 39), key(54, 36),
    key(56, 6), key(57, 7), key(58, 8), key(59, 9), key(60, 11), key(61, 45), key(62, 46),
    key(63, 43), key(64, 47), key(65, 44),
    key(71, 49), key(74, 123), key(75, 125), key(76, 124), key(77, 126),
    {78, nothing, nothing, KeepsLatches},  // out of range: posts nothing, only the key goes off
    {-1, nothing, nothing, KeepsLatches},
};

std::vector<ExpectedPost> posted(Press press, uint32_t flags) {
    switch (press.kind) {
    case Press::Code:
        return {keyDown(uint16_t(press.value), flags), keyUp(uint16_t(press.value), flags)};
    case Press::Special: {
        auto type = uint8_t(press.value);
        std::vector<ExpectedPost> posts;
        if (type == NX_KEYTYPE_EJECT) posts.push_back(ejectKey());
        posts.push_back(auxKey(type, true));
        posts.push_back(auxKey(type, false));
        return posts;
    }
    case Press::Nothing:
        break;
    }
    return {};
}

TEST_F(KeyboardTest, EveryTagPostsItsKeyMapEventsWithAndWithoutFn) {
    for (const Row& row : kKeyMap) {
        for (bool fn : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tag " << row.tag << (fn ? " with fn" : " without fn"));
            controller->unsetKeys();
            if (fn) tap(67);
            takePosts();
            takeNotifiedStates();
            time_prev_media_key = Clock::shared().unixSeconds();

            tap(row.tag);

            std::vector<ExpectedPost> want = posted(fn ? row.withFn : row.withoutFn, fn ? kFn : 0);
            bool releases = row.after == ReleasesLatches;
            if (fn && releases) want.push_back(flagsChanged(kFnCode, 0));
            EXPECT_EQ(takePosts(), expected(want));
            EXPECT_EQ(takeNotifiedStates(), releases ? std::vector<int64_t>{0} : std::vector<int64_t>{});
            EXPECT_EQ(button(row.tag)->state(), NSOffState);
            EXPECT_EQ(tagsOn(), fn && !releases ? std::vector<long>{67} : std::vector<long>{});
        }
    }
    ASSERT_NE(NSCursor::currentCursor(), nullptr);
    EXPECT_EQ(NSCursor::currentCursor()->name(), "arrow");
}

TEST_F(KeyboardTest, TheFirstPlayPressNudgesAndLaterOnesOnlyAfterTenSeconds) {
    time_prev_media_key = 0;  // as at the start of the agent
    const std::vector<ExpectedPost> nudged{auxKey(NX_KEYTYPE_PLAY, true), nullEvent(), auxKey(NX_KEYTYPE_PLAY, false)};
    const std::vector<ExpectedPost> plain{auxKey(NX_KEYTYPE_PLAY, true), auxKey(NX_KEYTYPE_PLAY, false)};
    tap(8);
    EXPECT_EQ(takePosts(), expected(nudged));
    Clock::shared().advance(9);
    tap(8);
    EXPECT_EQ(takePosts(), expected(plain));
    Clock::shared().advance(1);
    tap(8);
    EXPECT_EQ(takePosts(), expected(nudged));
}

TEST_F(KeyboardTest, AHiddenPanelPostsNothingAndChangesNoState) {
    tap(55);
    panel->orderOut(nullptr);
    takePosts();
    takeNotifiedStates();
    for (long tag : {43L, 0L, 13L, 1L, 55L, 67L, 78L}) {
        SCOPED_TRACE(testing::Message() << "tag " << tag);
        NSButton* key = button(tag);
        key->setState(NSOnState);  // what a toggle's flip would have left
        controller->keyPressed(key);
        EXPECT_EQ(key->state(), NSOnState);
        key->setState(tag == 55 ? NSOnState : NSOffState);
    }
    EXPECT_EQ(takePosts(), expected({}));
    EXPECT_EQ(takeNotifiedStates(), std::vector<int64_t>{});
    EXPECT_EQ(tagsOn(), (std::vector<long>{55, 66}));
    EXPECT_EQ(controller->hidDevice()->currFlagState(), kShift);
}

TEST_F(KeyboardTest, WithoutTheHIDServiceKeysPostNothingButStillLatch) {
    vm.hid().setServicePresent(false);
    replaceHIDDevice();
    tap(70);
    EXPECT_EQ(tagsOn(), (std::vector<long>{70, 72}));
    EXPECT_EQ(takeNotifiedStates(), std::vector<int64_t>{kCommand});
    tap(43);
    EXPECT_EQ(tagsOn(), std::vector<long>{});
    EXPECT_EQ(takeNotifiedStates(), std::vector<int64_t>{0});
    auto posts = vm.hid().posts();
    EXPECT_EQ(posts.size(), 4u);  // flags-changed, down, up, flags-changed: all refused
    for (const auto& post : posts) EXPECT_NE(post.status, kIOReturnSuccess);
}

}  // namespace
