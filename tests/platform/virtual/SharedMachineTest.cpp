// Two processes on one machine directory, driven and watched from outside as a user's script would.
#include "platform/foundation/ControlClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MachineEventLines.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <optional>
#include <vector>

using nlohmann::json;

namespace {

// A machine directory of its own (made group- and world-readable, as a careless mkdir leaves it)
// and a log file for the processes' log lines.
struct SharedMachine {
    TempDir dir;
    std::string machine = dir.file("vm");
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv log{"QUORVA_LOG", dir.file("log.txt")};

    SharedMachine() {
        mkdir(machine.c_str(), 0755);
        chmod(machine.c_str(), 0755);
    }

    ProgramResult vm(std::vector<std::string> args) const {
        args.insert(args.begin(), programPath("quorva-vm"));
        return runProgram(args);
    }
    json status() const {
        auto r = vm({"status"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }
    std::vector<json> events(const std::string& kind) const { return machineEventLines(machine, kind); }
};

// A watching peer: its lines, read until one matches.
struct Peer {
    ChildProcess process{{programPath("quorva-vm-peer"), "watch"}};

    std::optional<json> next(const std::string& event, double timeoutSeconds = 10) {
        while (auto line = process.readLine(timeoutSeconds)) {
            json j = json::parse(*line, nullptr, false);
            if (j.is_object() && j.value("event", "") == event) return j;
        }
        return std::nullopt;
    }
    std::vector<json> until(const std::string& event) {
        std::vector<json> seen;
        while (auto line = process.readLine(10)) {
            seen.push_back(json::parse(*line, nullptr, false));
            if (seen.back().value("event", "") == event) break;
        }
        return seen;
    }
};

std::string oneLine(const ProgramResult& r) { return r.err.substr(0, r.err.find('\n')); }

}  // namespace

TEST(SharedMachine, ARotationByOneProcessReachesTheOthersCallbacksOnce) {
    SharedMachine machine;
    Peer watcher;
    ASSERT_TRUE(watcher.next("ready"));
    struct stat st {};
    ASSERT_EQ(stat(machine.machine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto probe = runProgram({programPath("quorva-vm-peer"), "probe", "0x00300400"});
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;

    auto seen = watcher.until("screenParameters");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["event"], "reconfigured");
    EXPECT_EQ(seen[0]["flags"], 1);  // before the change: still the old rotation
    EXPECT_EQ(seen[0]["rotation"], 0);
    EXPECT_EQ(seen[1]["event"], "reconfigured");
    EXPECT_EQ(seen[1]["rotation"], 90);
    EXPECT_NE(seen[1]["flags"].get<int>() & 1, 1);

    json status = machine.status();
    EXPECT_EQ(status["displays"][0]["rotation"], 90);
    EXPECT_EQ(status["displays"][0]["width"], 800);
    bool listed = false;
    for (const auto& p : status["processes"]) listed |= p["pid"] == watcher.process.pid();
    EXPECT_TRUE(listed);

    // The tool's rotation is the same machine change; one more screen-parameter notice, no more.
    ASSERT_EQ(machine.vm({"rotate", "180"}).status, 0);
    seen = watcher.until("screenParameters");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1]["rotation"], 180);
    auto displays = machine.events("display");
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]["rotation"], 90);
    EXPECT_EQ(displays[1]["process"], "quorva-vm");
    EXPECT_TRUE(displays[1]["t"].is_number());
    EXPECT_TRUE(displays[1]["pid"].is_number());
}

TEST(SharedMachine, TheToolDrivesFrontUsbAndHotKeysOfTheOtherProcesses) {
    SharedMachine machine;
    Peer watcher;
    ASSERT_TRUE(watcher.next("ready"));

    ASSERT_EQ(machine.vm({"front", "loginwindow"}).status, 0);
    auto front = watcher.next("front");
    ASSERT_TRUE(front);
    EXPECT_EQ((*front)["name"], "loginwindow");
    EXPECT_EQ(machine.status()["front"], "loginwindow");

    ASSERT_EQ(machine.vm({"usb", "attach", "056A:00EC"}).status, 0);
    auto usb = watcher.next("usb");
    ASSERT_TRUE(usb);
    EXPECT_EQ((*usb)["vendor"], 0x056A);
    EXPECT_EQ((*usb)["product"], 0x00EC);
    EXPECT_EQ(machine.status()["usb"], json::array({"056A:00EC"}));

    auto pressed = machine.vm({"hotkey", "cmd+shift+m"});
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    EXPECT_TRUE(watcher.next("hotkey"));

    ASSERT_EQ(machine.vm({"screensaver", "start"}).status, 0);
    front = watcher.next("front");
    ASSERT_TRUE(front);
    EXPECT_EQ((*front)["name"], "ScreenSaverEngine");
    EXPECT_EQ(machine.status()["screensaver"], true);
    ASSERT_EQ(machine.vm({"lock"}).status, 0);
    EXPECT_EQ(machine.status()["locked"], true);

    // The keyboard layout, switched for the whole machine and recorded.
    EXPECT_EQ(machine.status()["keyboardLayout"], "us");
    ASSERT_EQ(machine.vm({"keyboard-layout", "de"}).status, 0);
    auto layout = watcher.next("keyboardLayout");
    ASSERT_TRUE(layout);
    EXPECT_EQ((*layout)["id"], "de");
    EXPECT_EQ(machine.status()["keyboardLayout"], "de");
    ASSERT_EQ(machine.events("keyboardLayout").size(), 1u);
    EXPECT_EQ(machine.events("keyboardLayout")[0]["name"], "de");

    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    const Refusal refusals[] = {
        {{"front", ""}, "not a process name"},
        {{"front", "two\nlines"}, "not a process name"},
        {{"rotate", "45"}, "bad rotation"},
        {{"brightness", "1.5"}, "bad brightness"},
        {{"usb", "attach", "56A"}, "bad device"},
        {{"usb", "detach", "1234:5678"}, "no device"},
        {{"hotkey", "cmd+shift+q"}, "no process has registered"},
        {{"hotkey", "hyper+m"}, "not a key combination"},
        {{"keyboard-layout", "klingon"}, "no keyboard layout klingon (the machine has us, de, fr)"},
        {{"--dir", machine.dir.file("nowhere"), "status"}, "no virtual machine"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto& r : refusals) {
        auto result = machine.vm(r.args);
        EXPECT_NE(result.status, 0) << r.args[0];
        EXPECT_NE(oneLine(result).find(r.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
}

TEST(SharedMachine, FrontBringsAProcessOfThatNameEvenWhenNoneRuns) {
    SharedMachine machine;
    Peer watcher;
    ASSERT_TRUE(watcher.next("ready"));
    auto named = [&](const std::string& name) {
        int count = 0;
        json status = machine.status();
        for (const auto& p : status["processes"]) count += p["name"] == name;
        return count;
    };
    ASSERT_EQ(named("ScreenSaverEngine"), 0);

    // Once to start it, and again after another front: the same process each time.
    for (const char* name : {"ScreenSaverEngine", "Desktop", "ScreenSaverEngine"}) {
        auto result = machine.vm({"front", name});
        ASSERT_EQ(result.status, 0) << result.err;
        auto front = watcher.next("front");
        ASSERT_TRUE(front);
        EXPECT_EQ((*front)["name"], name);
        EXPECT_EQ(machine.status()["front"], name);
    }
    EXPECT_EQ(named("ScreenSaverEngine"), 1);
}

TEST(SharedMachine, DamagedStateAndMalformedRequestsAreRefusedWithALogLine) {
    SharedMachine machine;
    Peer watcher;
    ASSERT_TRUE(watcher.next("ready"));
    std::string socket = machine.machine + "/" + std::to_string(watcher.process.pid()) + ".sock";

    writeFile(machine.machine + "/state.json", "{\"generation\": 99, \"displays\": \"lots\"}\n");
    std::string error;
    // The watcher stays up and answers: the damaged state is refused, not adopted.
    auto answer = ControlClient::request(socket, {{"command", "ping"}}, 10, &error);
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ((*answer)["ok"], true);
    auto status = machine.vm({"status"});
    EXPECT_NE(status.status, 0);
    EXPECT_NE(status.err.find("state file"), std::string::npos) << status.err;

    // The next change starts again from a good state and keeps the damaged file aside.
    ASSERT_EQ(machine.vm({"rotate", "270"}).status, 0);
    auto seen = watcher.until("screenParameters");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[seen.size() - 2]["rotation"], 270);
    EXPECT_EQ(readFile(machine.machine + "/state.json.damaged"), "{\"generation\": 99, \"displays\": \"lots\"}\n");

    // Requests that are no JSON object, name no command, or give a field of the wrong type.
    for (const char* request : {"this is not json", "[1, 2]", "{\"command\": 5}", "{\"command\": \"nosuch\"}",
                                "{\"command\": \"hotkey\", \"keyCode\": \"m\", \"flags\": 0}"}) {
        auto reply = ControlClient::request(socket, json::parse(request, nullptr, false).is_discarded()
                                                        ? json(request)
                                                        : json::parse(request),
                                            10, &error);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ((*reply)["ok"], false) << request;
    }
    EXPECT_TRUE(watcher.process.isRunning());
    std::string log = readFile(machine.dir.file("log.txt"));
    EXPECT_NE(log.find("refused the machine state"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a control request: not a JSON object"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a control request: malformed 'hotkey' request"), std::string::npos) << log;
}

TEST(SharedMachine, ScreenSaverAndLockPostTheSystemsNotifications) {
    SharedMachine machine;
    PrivateBus bus;
    ChildProcess listener({programPath("quorva-notify"), "listen"});
    // The listener is subscribed once a notification of ours reaches it.
    std::optional<std::string> line;
    for (int attempt = 0; attempt < 100 && !line; ++attempt) {
        ASSERT_EQ(runProgram({programPath("quorva-notify"), "post", "ready"}).status, 0);
        line = listener.readLine(0.1);
    }
    ASSERT_TRUE(line);

    for (auto args : {std::vector<std::string>{"screensaver", "start"}, {"screensaver", "start"},
                      {"screensaver", "stop"}, {"lock"}, {"unlock"}, {"unlock"}})
        ASSERT_EQ(machine.vm(args).status, 0);
    std::vector<std::string> names;
    while (names.size() < 5) {
        auto next = listener.readLine();
        if (!next) break;
        std::string name = json::parse(*next)["name"];
        if (name != "ready") names.push_back(name);  // a late answer to the handshake
    }
    // Starting twice or unlocking an unlocked screen posts nothing more.
    EXPECT_EQ(names, (std::vector<std::string>{"com.apple.screensaver.didstart", "com.apple.screensaver.willstop",
                                               "com.apple.screensaver.didstop", "com.apple.screenIsLocked",
                                               "com.apple.screenIsUnlocked"}));
    json status = machine.status();
    EXPECT_EQ(status["screensaver"], false);
    EXPECT_EQ(status["locked"], false);
    EXPECT_EQ(status["front"], "Desktop");
}

TEST(SharedMachine, FocusTextReachesTheProcessesThatFollowItAndIsRecorded) {
    SharedMachine machine;
    Peer watcher;
    ASSERT_TRUE(watcher.next("ready"));

    ASSERT_EQ(machine.vm({"focus-text", "on", "--frame", "100,500.5,300,24"}).status, 0);
    auto focus = watcher.next("textFocus");
    ASSERT_TRUE(focus);
    EXPECT_EQ((*focus)["editable"], true);
    EXPECT_EQ((*focus)["frame"], json::parse("[100, 500.5, 300, 24]"));
    EXPECT_EQ(machine.status()["textFocus"], json::parse(R"({"editable": true, "frame": [100, 500.5, 300, 24]})"));

    ASSERT_EQ(machine.vm({"focus-text", "off"}).status, 0);
    focus = watcher.next("textFocus");
    ASSERT_TRUE(focus);
    EXPECT_EQ(*focus, json::parse(R"({"event": "textFocus", "editable": false})"));
    // The same word again is recorded as said but changes nothing the processes hear: the next
    // line they give is the field without a frame.
    ASSERT_EQ(machine.vm({"focus-text", "off"}).status, 0);
    ASSERT_EQ(machine.vm({"focus-text", "on"}).status, 0);
    focus = watcher.next("textFocus");
    ASSERT_TRUE(focus);
    EXPECT_EQ(*focus, json::parse(R"({"event": "textFocus", "editable": true})"));

    std::vector<json> said;
    for (const json& e : machine.events("textFocus")) said.push_back(e.contains("frame") ? e["frame"] : e["editable"]);
    EXPECT_EQ(said, (std::vector<json>{json::parse("[100, 500.5, 300, 24]"), false, false, true}));
    EXPECT_EQ(machine.events("textFocus").front()["process"], "quorva-vm");

    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    const Refusal refusals[] = {
        {{"focus-text", "maybe"}, "on or off"},
        {{"focus-text"}, "missing argument"},
        {{"focus-text", "off", "--frame", "1,2,3,4"}, "--frame goes with on"},
        {{"focus-text", "on", "--frame", "1,2,3"}, "bad frame"},
        {{"focus-text", "on", "--frame", "1,2,0,4"}, "bad frame"},
        {{"focus-text", "on", "--frame", "1,2,nan,4"}, "bad frame"},
    };
    for (const auto& r : refusals) {
        auto result = machine.vm(r.args);
        EXPECT_NE(result.status, 0) << r.args.back();
        EXPECT_NE(oneLine(result).find(r.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(machine.events("textFocus").size(), 4u);
}
