// quorva-vm-text on a shared machine: the keys posted to the machine while it is in front appear in
// its window as a user would have seen them typed, read back through quorva-vm read.
#include "platform/iokit/IOHIDSystem.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

using nlohmann::json;

namespace {

constexpr const char* kApp = "quorva-vm-text";
constexpr uint32_t kShift = NX_SHIFTMASK, kCapsLock = NX_ALPHASHIFTMASK;

// One post to the machine's HID system, as the agent's keys make them.
struct Post {
    UInt32 type;
    uint16_t keyCode;
    uint32_t flags = 0;
    IOReturn status = kIOReturnSuccess;
};

// A key tap: down and up with the same flags.
std::vector<Post> tap(uint16_t keyCode, uint32_t flags = 0) {
    return {{NX_KEYDOWN, keyCode, flags}, {NX_KEYUP, keyCode, flags}};
}

std::vector<Post> taps(std::initializer_list<std::vector<Post>> keys) {
    std::vector<Post> out;
    for (const auto& key : keys) out.insert(out.end(), key.begin(), key.end());
    return out;
}

class TextApplication : public testing::Test {
protected:
    void SetUp() override {
        mkdir(machine.c_str(), 0700);
        app = std::make_unique<ChildProcess>(std::vector<std::string>{programPath(kApp)});
        ASSERT_TRUE(next("ready")) << "quorva-vm-text did not come up";
    }

    ProgramResult vm(std::vector<std::string> args) const {
        args.insert(args.begin(), programPath("quorva-vm"));
        return runProgram(args);
    }
    // The app's next line of that event.
    std::optional<json> next(const std::string& event) {
        while (auto line = app->readLine(10)) {
            json j = json::parse(*line, nullptr, false);
            if (j.is_object() && j.value("event", "") == event) return j;
        }
        return std::nullopt;
    }
    // Waits until the app says it is in front, or not.
    bool nowInFront(bool front) {
        while (auto seen = next("front"))
            if ((*seen)["front"] == front) return true;
        return false;
    }
    // The posts enter the machine's event stream from this process, as another application's would.
    void post(const std::vector<Post>& posts) {
        for (const auto& p : posts) {
            PostedHIDEvent event;
            event.type = p.type;
            event.data.key.keyCode = p.keyCode;
            event.flags = p.flags;
            event.status = p.status;
            VirtualMachine::shared().hid().record(event);
        }
    }
    std::string shown() const {
        auto r = vm({"read", "--outlet", "typedText", "--process", kApp});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out, nullptr, false).value("stringValue", "?");
    }
    // What the window shows once it has caught up with the posts (it follows them as they arrive).
    std::string shownOnce(const std::string& expected) const {
        std::string text = shown();
        for (int attempt = 0; attempt < 200 && text != expected; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            text = shown();
        }
        return text;
    }

    TempDir dir;
    std::string machine = dir.file("vm");
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv log{"QUORVA_LOG", dir.file("log.txt")};
    std::unique_ptr<ChildProcess> app;
};

TEST_F(TextApplication, ShowsWhatTheKeysTypeOnTheUSLayout) {
    json status = json::parse(vm({"status"}).out, nullptr, false);
    ASSERT_TRUE(status.is_object());
    EXPECT_EQ(status.value("front", ""), kApp) << "the application comes to the front when it starts";
    struct Step {
        const char* what;
        std::vector<Post> posts;
        std::string shows;  // everything typed so far
    };
    const Step steps[] = {
        {"Hello, World! with shift latched as the agent posts it",
         taps({{{NX_FLAGSCHANGED, 56, kShift}}, tap(4, kShift), {{NX_FLAGSCHANGED, 56, 0}}, tap(14), tap(37), tap(37),
               tap(31), tap(43), tap(49), tap(13, kShift), tap(31), tap(15), tap(37), tap(2), tap(18, kShift)}),
         "Hello, World!"},
        {"delete deletes the last character", taps({tap(51), tap(51)}), "Hello, Worl"},
        {"caps lock capitalises letters only, shift everything",
         taps({tap(2, kCapsLock), tap(18, kCapsLock), tap(0, kCapsLock | kShift), tap(39, kShift)}), "Hello, WorlD1A\""},
        {"chords, key ups alone, failed posts and keys without a character type nothing",
         taps({tap(0, NX_COMMANDMASK), tap(0, NX_CONTROLMASK), tap(14, NX_ALTERNATEMASK), {{NX_KEYUP, 12}},
               {{NX_KEYDOWN, 12, 0, kIOReturnNotOpen}}, tap(123), tap(53), tap(122), tap(47)}),
         "Hello, WorlD1A\"."},
        {"return starts a line, tab and space space out", taps({tap(36), tap(48), tap(49), tap(44, kShift)}),
         "Hello, WorlD1A\".\n\t ?"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        post(step.posts);
        EXPECT_EQ(shownOnce(step.shows), step.shows);
    }
}

TEST_F(TextApplication, TypesOnlyWhileInFrontAndSkipsLinesThatAreNoEvents) {
    ASSERT_EQ(vm({"front", "Desktop"}).status, 0);
    ASSERT_TRUE(nowInFront(false));
    post(tap(7));  // x, for the desktop
    ASSERT_EQ(vm({"front", kApp}).status, 0);
    ASSERT_TRUE(nowInFront(true));

    std::ofstream(machine + "/events.jsonl", std::ios::app)
        << "this is not json\n[1, 2]\n"
        << R"({"kind": "hid", "type": 10, "keyCode": "a", "flags": 0, "status": 0})" << "\n"
        << R"({"kind": "hid", "type": 10, "keyCode": 99999, "flags": 0, "status": 0})" << "\n"
        << R"({"kind": 7, "type": "key down"})" << "\n";
    post(tap(16));  // y
    EXPECT_EQ(shownOnce("y"), "y");
    EXPECT_TRUE(app->isRunning());
}

TEST(TextApplicationAlone, WithoutAMachineSaysSoInALine) {
    ScopedEnv noMachine{"QUORVA_VM_DIR", ""};
    auto result = runProgram({programPath(kApp)});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorva-vm-text: no virtual machine: set QUORVA_VM_DIR\n");
}

}  // namespace
