#include "agent/hid/MyHIDDevice.h"

#include "platform/foundation/Clock.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/PostedHIDEvents.h"
#include "tests/support/ScopedPointerLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class HIDPoster : public testing::Test {
protected:
    void SetUp() override {
        hid.setServicePresent(true);
        hid.setLookupStatus(KERN_SUCCESS);
        hid.setOpenStatus(kIOReturnSuccess);
        hid.setPostStatus(kIOReturnSuccess);
        hid.clearPosts();
        time_prev_media_key = 0;  // as at the start of the process
    }

    std::shared_ptr<MyHIDDevice> makeDevice(std::string* diagnostics = nullptr) {
        CaptureStderr();
        auto device = std::make_shared<MyHIDDevice>();
        std::string text = GetCapturedStderr();
        if (diagnostics) *diagnostics = text;
        return device;
    }

    std::vector<std::string> postsSinceLastLook() {
        auto posts = hid.posts();
        hid.clearPosts();
        return describe(posts);
    }

    VirtualHID& hid = VirtualMachine::shared().hid();
    ScopedPointerLocation pointer{{300.7, -20.6}};
    const IOGPoint mouse{300, -20};  // truncated toward zero
};

TEST_F(HIDPoster, CreationReportsTheConnectionOrWhyThereIsNone) {
    struct Case {
        const char* name;
        std::function<void(VirtualHID&)> machine;
        std::string diagnostics;  // empty: the opened connection's lines
    };
    const Case cases[] = {
        {"opened", [](VirtualHID&) {}, ""},
        {"lookup fails", [](VirtualHID& h) { h.setLookupStatus(kIOReturnNoDevice); },
         "IOServiceGetMatchingServices returned -536870208\nNo cursor device found\nfailed to find the HID system\n"},
        {"no service", [](VirtualHID& h) { h.setServicePresent(false); },
         "No cursor device found\nfailed to find the HID system\n"},
        {"open fails", [](VirtualHID& h) { h.setOpenStatus(kIOReturnNotPrivileged); },
         "IOServiceOpen returned error 0xE00002C1\nNo cursor device found\nfailed to find the HID system\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.machine(hid);
        std::string diagnostics;
        auto device = makeDevice(&diagnostics);
        ASSERT_NE(device, nullptr);
        if (c.diagnostics.empty()) {
            ASSERT_NE(device->connection(), 0u);
            char opened[64];
            std::snprintf(opened, sizeof opened, "hidsys is at 0x%x\n", device->connection());
            EXPECT_EQ(diagnostics, std::string(opened) + "MyHIDDevice init worked\n");
        } else {
            EXPECT_EQ(device->connection(), 0u);
            EXPECT_EQ(diagnostics, c.diagnostics);
        }
    }
}

TEST_F(HIDPoster, WithoutTheServiceEveryPostFailsAndTheLatchesStillChange) {
    hid.setServicePresent(false);
    auto device = makeDevice();
    device->setShiftState(true);
    EXPECT_NE(device->postKeyCodeEvent(0, 1, 0), kIOReturnSuccess);
    EXPECT_NE(device->postSystemDefineEvent(NX_KEYTYPE_MUTE, 1), kIOReturnSuccess);
    EXPECT_NE(device->postNULLEvent(), kIOReturnSuccess);
    EXPECT_EQ(device->currFlagState(), NX_SHIFTMASK);
    auto posts = hid.posts();
    ASSERT_EQ(posts.size(), 4u);  // flags-changed, key, auxiliary, null: none entered the stream
    for (const auto& post : posts) EXPECT_NE(post.status, kIOReturnSuccess);
}

// Each latch posts its modifier's key code once per real change, with the mask as it is after the
// change; key events carry the mask too. The mask is also written to standard error.
TEST_F(HIDPoster, LatchesPostFlagsChangedOnlyWhenTheirFieldChanges) {
    auto device = makeDevice();
    struct Step {
        const char* what;
        std::function<void(MyHIDDevice&)> act;
        std::vector<ExpectedPost> posts;
        uint32_t mask;
        std::string diagnostics;
    };
    const Step steps[] = {
        {"shift on", [](MyHIDDevice& d) { d.setShiftState(true); }, {flagsChanged(56, 0x20000)}, 0x20000,
         "shiftState and cmdState is 0x20000\n"},
        {"shift on again", [](MyHIDDevice& d) { d.setShiftState(true); }, {}, 0x20000, ""},
        {"command off while off", [](MyHIDDevice& d) { d.setCmdState(false); }, {}, 0x20000, ""},
        {"command on", [](MyHIDDevice& d) { d.setCmdState(true); }, {flagsChanged(55, 0x120000)}, 0x120000,
         "shiftState and cmdState is 0x120000\n"},
        {"key down", [](MyHIDDevice& d) { d.postKeyCodeEvent(1, 1, 0); }, {keyDown(1, 0x120000)}, 0x120000, ""},
        {"down flag 2 is up", [](MyHIDDevice& d) { d.postKeyCodeEvent(1, 2, 0); }, {keyUp(1, 0x120000)}, 0x120000, ""},
        {"repeat is carried",
         [](MyHIDDevice& d) { d.postKeyCodeEvent(12, 1, 3); },
         {[] { auto p = keyDown(12, 0x120000); p.repeat = 3; return p; }()}, 0x120000, ""},
        {"control on", [](MyHIDDevice& d) { d.setCtrlState(true); }, {flagsChanged(59, 0x160000)}, 0x160000,
         "shiftState and cmdState is 0x160000\n"},
        {"option on", [](MyHIDDevice& d) { d.setAltState(true); }, {flagsChanged(58, 0x1e0000)}, 0x1e0000,
         "shiftState and cmdState is 0x1e0000\n"},
        {"fn on", [](MyHIDDevice& d) { d.setFnState(true); }, {flagsChanged(63, 0x9e0000)}, 0x9e0000,
         "shiftState and cmdState is 0x9e0000\n"},
        {"all off",
         [](MyHIDDevice& d) {
             d.setShiftState(false), d.setCmdState(false), d.setCtrlState(false), d.setAltState(false),
                 d.setFnState(false);
         },
         {flagsChanged(56, 0x9c0000), flagsChanged(55, 0x8c0000), flagsChanged(59, 0x880000),
          flagsChanged(58, 0x800000), flagsChanged(63, 0)},
         0,
         "shiftState and cmdState is 0x9c0000\nshiftState and cmdState is 0x8c0000\n"
         "shiftState and cmdState is 0x880000\nshiftState and cmdState is 0x800000\n"
         "shiftState and cmdState is 0x0\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        CaptureStderr();
        step.act(*device);
        EXPECT_EQ(GetCapturedStderr(), step.diagnostics);
        EXPECT_EQ(postsSinceLastLook(), describe(step.posts, mouse));
        EXPECT_EQ(device->currFlagState(), step.mask);
    }
}

TEST_F(HIDPoster, SpecialKeysPostAuxiliaryRecordsWithoutFlags) {
    auto device = makeDevice();
    device->setCmdState(true);  // never on a system-defined event
    hid.clearPosts();
    struct Case {
        uint8_t keyType;
        uint8_t down;
        std::vector<ExpectedPost> posts;
    };
    const Case cases[] = {
        {NX_KEYTYPE_EJECT, 1, {ejectKey(), auxKey(NX_KEYTYPE_EJECT, true)}},
        {NX_KEYTYPE_EJECT, 0, {auxKey(NX_KEYTYPE_EJECT, false)}},
        {NX_KEYTYPE_BRIGHTNESS_DOWN, 1, {auxKey(NX_KEYTYPE_BRIGHTNESS_DOWN, true)}},
        {NX_KEYTYPE_SOUND_UP, 7, {auxKey(NX_KEYTYPE_SOUND_UP, true)}},  // any non-zero flag is down
        {NX_KEYTYPE_ILLUMINATION_DOWN, 0, {auxKey(NX_KEYTYPE_ILLUMINATION_DOWN, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key type " << int(c.keyType) << " down " << int(c.down));
        EXPECT_EQ(device->postSystemDefineEvent(c.keyType, c.down), kIOReturnSuccess);
        EXPECT_EQ(postsSinceLastLook(), describe(c.posts, mouse));
    }
    // The record layout itself, spelled out once.
    device->postSystemDefineEvent(NX_KEYTYPE_EJECT, 1);
    device->postSystemDefineEvent(NX_KEYTYPE_EJECT, 0);
    device->postSystemDefineEvent(NX_KEYTYPE_BRIGHTNESS_DOWN, 1);
    auto posts = hid.posts();
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts[0].subType(), 10);
    EXPECT_EQ(posts[0].data1(), 0u);
    EXPECT_EQ(posts[1].data1(), 0x000E0A00u);
    EXPECT_EQ(posts[2].data1(), 0x000E0B00u);
    EXPECT_EQ(posts[3].data1(), 0x00030A00u);
    EXPECT_EQ(posts[3].data2(), 0xFFFFFFFFu);
}

TEST_F(HIDPoster, AFailedEjectKeyPostIsTheLastPostOfThePress) {
    auto device = makeDevice();
    hid.setPostStatus(kIOReturnNotPermitted);
    EXPECT_EQ(device->postSystemDefineEvent(NX_KEYTYPE_EJECT, 1), kIOReturnNotPermitted);
    EXPECT_EQ(postsSinceLastLook(), describe({ejectKey()}, mouse));
}

// Play, fast and rewind post a null event after their own record when at least 10 whole seconds
// (as time() counts) passed since the last nudge; the first one after start always nudges.
TEST_F(HIDPoster, MediaKeysNudgeAtMostEveryTenWholeSeconds) {
    auto device = makeDevice();
    device->setShiftState(true);  // null events carry the mask, system-defined ones do not
    hid.clearPosts();
    struct Step {
        double advance;
        uint8_t keyType;
        uint8_t down;
        std::vector<ExpectedPost> posts;
    };
    const Step steps[] = {
        {0.9, NX_KEYTYPE_PLAY, 1, {auxKey(NX_KEYTYPE_PLAY, true), nullEvent(0x20000)}},
        {0.0, NX_KEYTYPE_PLAY, 0, {auxKey(NX_KEYTYPE_PLAY, false)}},
        {9.0, NX_KEYTYPE_PLAY, 1, {auxKey(NX_KEYTYPE_PLAY, true)}},  // 9 whole seconds on
        // 9.2 s after the nudge, but 10 whole seconds on the clock's second count.
        {0.2, NX_KEYTYPE_PLAY, 0, {auxKey(NX_KEYTYPE_PLAY, false), nullEvent(0x20000)}},
        {30, NX_KEYTYPE_NEXT, 1, {auxKey(NX_KEYTYPE_NEXT, true)}},
        {0.0, NX_KEYTYPE_PREVIOUS, 1, {auxKey(NX_KEYTYPE_PREVIOUS, true)}},
        {0.0, NX_KEYTYPE_FAST, 1, {auxKey(NX_KEYTYPE_FAST, true), nullEvent(0x20000)}},
        {5.0, NX_KEYTYPE_REWIND, 1, {auxKey(NX_KEYTYPE_REWIND, true)}},
        {5.0, NX_KEYTYPE_REWIND, 1, {auxKey(NX_KEYTYPE_REWIND, true), nullEvent(0x20000)}},
    };
    double now = Clock::shared().now();
    Clock::shared().advance(std::ceil(now) - now);  // start on a whole second
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key type " << int(step.keyType) << " after " << step.advance << " s");
        Clock::shared().advance(step.advance);
        device->postSystemDefineEvent(step.keyType, step.down);
        EXPECT_EQ(postsSinceLastLook(), describe(step.posts, mouse));
    }
    EXPECT_EQ(time_prev_media_key, Clock::shared().unixSeconds());
}

TEST_F(HIDPoster, AFailedPostStillNudges) {
    auto device = makeDevice();
    hid.setPostStatus(kIOReturnNotPermitted);
    EXPECT_EQ(device->postSystemDefineEvent(NX_KEYTYPE_PLAY, 1), kIOReturnNotPermitted);
    EXPECT_EQ(postsSinceLastLook(), describe({auxKey(NX_KEYTYPE_PLAY, true), nullEvent()}, mouse));
}

}  // namespace
