#pragma once
// Expected HID posts for tests, and one line of text per post (recorded or expected) that names
// every field the event type carries, so a whole sequence compares with one EXPECT_EQ and a
// mismatch shows which record and field differ. Record bytes outside the type's fields must be 0.
#include "platform/iokit/IOKitBackend.h"

#include <string>
#include <vector>

struct ExpectedPost {
    UInt32 type = 0;
    uint16_t keyCode = 0;
    int16_t repeat = 0;
    int16_t subType = 0;
    uint32_t data1 = 0;
    uint32_t data2 = 0;
    IOOptionBits flags = 0;
    IOOptionBits options = 0;
    bool atOrigin = false;  // null events go out at (0, 0), the others at the mouse location
};

ExpectedPost keyDown(uint16_t keyCode, IOOptionBits flags = 0);
ExpectedPost keyUp(uint16_t keyCode, IOOptionBits flags = 0);
ExpectedPost flagsChanged(uint16_t keyCode, IOOptionBits flags);
// An auxiliary control button event of the NX_KEYTYPE_*, down or up.
ExpectedPost auxKey(uint8_t keyType, bool down);
// The eject-key event that precedes eject's auxiliary down.
ExpectedPost ejectKey();
ExpectedPost nullEvent(IOOptionBits flags = 0);
// The post as a backend receives it (version 2, at the origin): for tests that post to a backend.
PostedHIDEvent asPosted(const ExpectedPost& post);
std::vector<PostedHIDEvent> asPosted(const std::vector<ExpectedPost>& posts);

// `mouse`: where the non-null posts are expected.
std::vector<std::string> describe(const std::vector<ExpectedPost>& posts, IOGPoint mouse);
std::vector<std::string> describe(const std::vector<PostedHIDEvent>& posts);
