// The machine's event record: a HID post kept as the post reads back, in memory and in the file,
// as the same JSON object as any other event.
#include "platform/foundation/NSProcessInfo.h"
#include "platform/virtual/MachineEvents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(MachineEvents, AHidPostReadsTheSameInMemoryAndInTheFile) {
    TempDir dir;
    MachineEvents events;
    events.setFile(dir.file("events.jsonl"));
    PostedHIDEvent post;
    post.type = 10;
    post.location = {12, -7};
    post.data.key.keyCode = 46;
    post.flags = 0x20000;
    post.status = kIOReturnNotPermitted;
    events.recordHID(post);
    events.record("display", {{"id", 1}, {"rotation", 90}});
    events.record("script", {{"kind", "launch"}});  // a field may name the kind itself
    events.setFile("");

    std::istringstream lines(readFile(dir.file("events.jsonl")));
    std::vector<nlohmann::json> written;
    for (std::string line; std::getline(lines, line);) written.push_back(nlohmann::json::parse(line));
    EXPECT_EQ(written, events.all());

    auto hid = events.ofKind("hid");
    ASSERT_EQ(hid.size(), 1u);
    EXPECT_EQ(hid[0]["process"], NSProcessInfo::processInfo()->processName());
    EXPECT_EQ(hid[0]["pid"], NSProcessInfo::processInfo()->processIdentifier());
    EXPECT_EQ(hid[0]["keyCode"], 46);
    EXPECT_EQ(hid[0]["x"], 12);
    EXPECT_EQ(hid[0]["y"], -7);
    EXPECT_EQ(hid[0]["flags"], 0x20000);
    EXPECT_EQ(hid[0]["status"], int64_t(kIOReturnNotPermitted));
    EXPECT_EQ(events.ofKind("display").size(), 1u);
    EXPECT_EQ(events.ofKind("launch").size(), 1u);
    EXPECT_TRUE(events.ofKind("script").empty());

    events.clear();
    EXPECT_TRUE(events.all().empty());
}
