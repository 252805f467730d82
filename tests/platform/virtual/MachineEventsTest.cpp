// The machine's event record: a HID post kept as the post reads back, in memory and in the file,
// as the same JSON object as any other event; lines gathered during a run-loop pass; the process id.
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/virtual/MachineEvents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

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
    post.time = 12.25;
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
    EXPECT_EQ(hid[0]["t"], Clock::kReferenceDateUnixSeconds + 12.25);  // when it was posted
    EXPECT_EQ(events.ofKind("display").size(), 1u);
    EXPECT_EQ(events.ofKind("launch").size(), 1u);
    EXPECT_TRUE(events.ofKind("script").empty());

    events.clear();
    EXPECT_TRUE(events.all().empty());
}

namespace {

std::vector<nlohmann::json> fileEvents(const std::string& path) {
    std::istringstream lines(readFile(path));
    std::vector<nlohmann::json> written;
    for (std::string line; std::getline(lines, line);) written.push_back(nlohmann::json::parse(line));
    return written;
}

PostedHIDEvent keyDown(uint16_t keyCode) {
    PostedHIDEvent post;
    post.type = 10;
    post.data.key.keyCode = keyCode;
    return post;
}

}  // namespace

// Lines recorded while the main run loop serves a pass wait until the loop is about to wait; a
// line from another thread meanwhile is written after them, so the file keeps the order of recording.
TEST(MachineEvents, LinesOfAPassAreWrittenBeforeTheLoopWaitsInTheOrderRecorded) {
    TempDir dir;
    MachineEvents events;
    events.setFile(dir.file("events.jsonl"));
    size_t seenInsideThePass = 0;
    RunLoop::main().perform([&] {
        events.recordHID(keyDown(0));
        events.recordHID(keyDown(1));
        seenInsideThePass = fileEvents(dir.file("events.jsonl")).size();
        std::thread([&] { events.record("display", {{"id", 1}}); }).join();
        events.recordHID(keyDown(2));
    });
    RunLoop::main().runOnce(0);

    EXPECT_EQ(seenInsideThePass, 0u);
    auto written = fileEvents(dir.file("events.jsonl"));
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0]["keyCode"], 0);
    EXPECT_EQ(written[1]["keyCode"], 1);
    EXPECT_EQ(written[2]["kind"], "display");
    EXPECT_EQ(written[3]["keyCode"], 2);
    EXPECT_EQ(written, events.all());

    events.recordHID(keyDown(3));  // outside a pass: at once
    EXPECT_EQ(fileEvents(dir.file("events.jsonl")).size(), 5u);
}

// The process id is kept, and a forked child's events carry the child's own.
TEST(MachineEvents, AForkedChildRecordsItsOwnProcessId) {
    TempDir dir;
    MachineEvents events;
    events.setFile(dir.file("events.jsonl"));
    events.recordHID(keyDown(0));
    pid_t child = fork();
    if (child == 0) {
        events.recordHID(keyDown(1));
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    auto written = fileEvents(dir.file("events.jsonl"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["pid"], getpid());
    EXPECT_EQ(written[1]["pid"], child);
}
