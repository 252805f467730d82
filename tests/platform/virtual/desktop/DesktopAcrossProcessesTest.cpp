// The desktop driven from outside: quorva-vm taps, reads and photographs the window of another
// process (quorva-vm-app) on one machine directory, and the machine's status and events show it.
#include "platform/foundation/ControlClient.h"
#include "platform/foundation/ControlServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MachineEventLines.h"
#include "tests/support/PNGPixels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using nlohmann::json;

namespace {

constexpr const char* kApp = "quorva-vm-app";

// A machine directory with quorva-vm-app running on it, its window shown.
class SampleApp : public testing::Test {
protected:
    void SetUp() override {
        mkdir(machine.c_str(), 0700);
        app = std::make_unique<ChildProcess>(std::vector<std::string>{programPath(kApp)});
        auto ready = next("ready");
        ASSERT_TRUE(ready) << "quorva-vm-app did not come up";
    }

    ProgramResult vm(std::vector<std::string> args) const {
        args.insert(args.begin(), programPath("quorva-vm"));
        return runProgram(args);
    }
    // A command for the app's interface (quorva-vm's default process is the agent).
    ProgramResult vmApp(std::vector<std::string> args) const {
        args.insert(args.end(), {"--process", kApp});
        return vm(std::move(args));
    }

    // The app's next line of that event.
    std::optional<json> next(const std::string& event) {
        while (auto line = app->readLine(10)) {
            json j = json::parse(*line, nullptr, false);
            if (j.is_object() && j.value("event", "") == event) return j;
        }
        return std::nullopt;
    }
    long nextActionTag() {
        auto action = next("action");
        return action ? action->value("tag", -1L) : -1;
    }

    TempDir dir;
    std::string machine = dir.file("vm");
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv log{"QUORVA_LOG", dir.file("log.txt")};
    std::unique_ptr<ChildProcess> app;
};

std::string firstLine(const ProgramResult& r) { return r.err.substr(0, r.err.find('\n')); }

TEST_F(SampleApp, TheToolActsOnTheControlsOfAnotherProcessAndReadsThem) {
    ASSERT_EQ(vmApp({"tap", "7"}).status, 0);
    EXPECT_EQ(nextActionTag(), 7);

    auto toggled = vmApp({"click", "--title", "Toggle"});
    ASSERT_EQ(toggled.status, 0) << toggled.err;
    auto action = next("action");
    ASSERT_TRUE(action);
    EXPECT_EQ((*action)["tag"], 8);
    EXPECT_EQ((*action)["state"], 1);
    auto read = vmApp({"read", "--tag", "8"});
    ASSERT_EQ(read.status, 0) << read.err;
    json reading = json::parse(read.out, nullptr, false);
    EXPECT_EQ(reading["class"], "NSButton");
    EXPECT_EQ(reading["title"], "Toggle");
    EXPECT_EQ(reading["alternateTitle"], "Toggled");
    EXPECT_EQ(reading["state"], 1);
    EXPECT_EQ(reading["enabled"], true);
    EXPECT_EQ(reading["hidden"], false);
    EXPECT_EQ(reading["window"], "Sample");
    EXPECT_EQ(reading["frame"], json({140, 150, 100, 30}));

    ASSERT_EQ(vmApp({"click", "--title", "Actions > More > Again"}).status, 0);
    EXPECT_EQ(nextActionTag(), 2);
    ASSERT_EQ(vmApp({"set-value", "--outlet", "levelSlider", "0.25"}).status, 0);
    action = next("action");
    ASSERT_TRUE(action);
    EXPECT_EQ((*action)["tag"], 10);
    EXPECT_EQ((*action)["value"], 0.25);
    EXPECT_EQ(json::parse(vmApp({"read", "--outlet", "levelSlider"}).out, nullptr, false)["value"], 0.25);

    // Held, the continuous button repeats in the app's own (real) time until it is let go.
    ASSERT_EQ(vmApp({"press", "9"}).status, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(nextActionTag(), 9);
    ASSERT_EQ(vmApp({"release", "9"}).status, 0);
    ASSERT_EQ(vmApp({"tap", "7"}).status, 0);
    long tag = 9;
    while (tag == 9) tag = nextActionTag();  // repeats sent before the release came
    EXPECT_EQ(tag, 7);
    ASSERT_EQ(vmApp({"tap", "7"}).status, 0);
    EXPECT_EQ(nextActionTag(), 7) << "the button went on repeating after its release";
}

TEST_F(SampleApp, ScreenshotsShowTheWindowTheFrontWindowAndTheWholeDesktop) {
    struct Shot {
        std::vector<std::string> args;
        int width, height;
    };
    const Shot shots[] = {
        {{"--window", "Sample"}, 300, 200},
        {{"--process", kApp}, 120, 80},  // its front window: the floating palette
        {{}, 1280, 800},
    };
    for (const auto& shot : shots) {
        std::string out = dir.file("shot.png");
        unlink(out.c_str());
        std::vector<std::string> args{"screenshot", out};
        args.insert(args.end(), shot.args.begin(), shot.args.end());
        auto r = vm(args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pixels = pixelsOfPNG(out);
        ASSERT_TRUE(pixels) << "no PNG for " << json(shot.args);
        EXPECT_EQ(pixels->pixelWidth(), shot.width) << json(shot.args);
        EXPECT_EQ(pixels->pixelHeight(), shot.height) << json(shot.args);
        if (shot.args.empty()) {
            // The window lies on the desk where its frame says: the window's light grey, not the desk.
            auto inWindow = pixelsOfPNG(out)->pixelAtPoint({110, 110});
            EXPECT_GT(inWindow.red, 200);
            EXPECT_GT(inWindow.green, 200);
            auto desk = pixels->pixelAtPoint({900, 700});
            EXPECT_LT(desk.red, 150);
        }
    }
}

TEST_F(SampleApp, StatusAndEventsShowTheWindowsOfEveryProcess) {
    auto r = vm({"status"});
    ASSERT_EQ(r.status, 0) << r.err;
    json status = json::parse(r.out, nullptr, false);
    EXPECT_EQ(status["front"], "Desktop") << "a key window took the focus";
    json sample, palette;
    for (const auto& w : status["windows"]) {
        EXPECT_EQ(w["process"], kApp);
        if (w["title"] == "Sample") sample = w;
        if (w["title"] == "Palette") palette = w;
    }
    ASSERT_TRUE(sample.is_object()) << status["windows"];
    EXPECT_EQ(sample["frame"], json({100, 100, 300, 200}));
    EXPECT_EQ(sample["visible"], true);
    EXPECT_EQ(sample["key"], true);
    EXPECT_EQ(sample["level"], 0);
    EXPECT_EQ(sample["alpha"], 1);
    ASSERT_TRUE(palette.is_object());
    EXPECT_EQ(palette["level"], 3);
    EXPECT_EQ(palette["alpha"], 0.5);
    EXPECT_EQ(palette["key"], false);

    auto windows = machineEventLines(machine, "window");
    ASSERT_FALSE(windows.empty());
    const json& last = windows.back();
    EXPECT_EQ(last["process"], kApp);
    EXPECT_EQ(last["pid"], app->pid());
    EXPECT_TRUE(last["t"].is_number());
    bool shownKey = false;
    for (const auto& e : windows) shownKey |= e["title"] == "Sample" && e["visible"] == true && e["key"] == true;
    EXPECT_TRUE(shownKey);
}

TEST_F(SampleApp, MistakesAreOneClearLineAndANonZeroExit) {
    struct Mistake {
        std::vector<std::string> args;
        const char* says;
    };
    std::string out = dir.file("never.png");
    const Mistake mistakes[] = {
        {{"tap", "9999", "--process", kApp}, "nothing matches tag 9999"},
        {{"tap", "7"}, "no such process: Clavora"},
        {{"tap", "seven", "--process", kApp}, "bad tag seven"},
        {{"set-value", "10", "high", "--process", kApp}, "bad value high"},
        {{"set-value", "7", "1", "--process", kApp}, "only a slider takes a value"},
        {{"release", "7", "--process", kApp}, "nothing is pressed"},
        {{"click", "--title", "Actions > Nope", "--process", kApp}, "nothing matches the title"},
        {{"read", "--outlet", "nosuchOutlet", "--process", kApp}, "nothing matches the outlet"},
        {{"screenshot", out, "--window", "Nope"}, "no window titled \"Nope\""},
        {{"menu", "open", "--process", kApp}, "the process shows no status item"},
        {{"screenshot", out, "--process", "Nobody"}, "no such process: Nobody"},
        {{"screenshot", dir.file("no/such/dir/x.png"), "--window", "Sample"}, "cannot write"},
    };
    for (const auto& m : mistakes) {
        auto r = vm(m.args);
        EXPECT_NE(r.status, 0) << json(m.args);
        EXPECT_NE(firstLine(r).find(m.says), std::string::npos) << json(m.args) << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    // A command line that does not fit says so and shows the command's usage.
    for (std::vector<std::string> args : {std::vector<std::string>{"read", "--process", kApp},
                                          {"tap", "--tag", "7", "--title", "Toggle", "--process", kApp},
                                          {"screenshot"}, {"menu", "--process", kApp}, {"menu", "shut"},
                                          {"menu", "close", "--submenu", "More"}}) {
        auto r = vm(args);
        EXPECT_EQ(r.status, 2) << json(args);
        EXPECT_NE(r.err.find("usage: quorva-vm " + args[0]), std::string::npos) << r.err;
    }
    EXPECT_TRUE(app->isRunning());
}

TEST_F(SampleApp, MalformedControlRequestsAreRefusedWithALogLineAndNoCrash) {
    std::string socket = machine + "/" + std::to_string(app->pid()) + ".sock";
    std::string error;
    for (const char* request : {R"({"command": "tap", "tag": "7"})", R"({"command": "tap"})",
                                R"({"command": "screenshot", "title": 5})"}) {
        auto reply = ControlClient::request(socket, json::parse(request), 10, &error);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ((*reply)["ok"], false) << request;
    }
    EXPECT_TRUE(app->isRunning());
    ASSERT_EQ(vmApp({"tap", "7"}).status, 0);
    EXPECT_EQ(nextActionTag(), 7);
    std::string log = readFile(dir.file("log.txt"));
    EXPECT_NE(log.find("refused a control request: malformed 'tap' request"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a control request: malformed 'screenshot' request"), std::string::npos) << log;
}

TEST(ControlPeers, OnlyThisUsersPeersWithKnownCredentialsAreServed) {
    struct Peer {
        bool known;
        uint32_t peer, own;
        bool served;
    };
    const Peer peers[] = {
        {true, 1000, 1000, true},  {true, 0, 0, true},     {true, 1001, 1000, false},
        {true, 0, 1000, false},    {true, 1000, 0, false}, {false, 1000, 1000, false},
    };
    for (const auto& p : peers)
        EXPECT_EQ(ControlServer::acceptsPeer(p.known, p.peer, p.own), p.served) << p.known << " " << p.peer << " " << p.own;
}

}  // namespace
