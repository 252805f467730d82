// The built agent on a private X server with a window manager, used as a person would: the panel
// found by its WM_CLASS, its keys clicked at their frames (from the keyboard's interface
// description), what they typed read by a focused recording application that must never lose the
// focus. DISPLAY is set, so the live backend is the agent's choice by default.
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RealTime.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

using nlohmann::json;

const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";
constexpr int kShift = 55, kH = 48, kE = 31, kL = 51, kO = 37, kComma = 63, kSpace = 71, kW = 30, kR = 32, kD = 45,
              kOne = 15, kY = 34;

// The standard layout's key frames by tag, and the keyboard view's size, in points.
struct KeyFrames {
    std::map<int, std::array<double, 4>> keys;
    double width = 0, height = 0;
};

KeyFrames keyFrames() {
    std::ifstream in(QUORVA_BUILD_DIR "/Clavora.app/Contents/Resources/QV_KeyboardViewController.json");
    json layout = json::parse(in);
    KeyFrames frames;
    std::function<void(const json&)> walk = [&](const json& node) {
        if (node.is_object()) {
            if (node.value("class", "") == "QV_KeyboardButton" && node.contains("tag") && !frames.keys.count(node["tag"]))
                frames.keys[node["tag"].get<int>()] = node["frame"].get<std::array<double, 4>>();
            for (const auto& [key, value] : node.items()) walk(value);
        } else if (node.is_array()) {
            for (const auto& value : node) walk(value);
        }
    };
    walk(layout["objects"][0]["subviews"][0]);
    frames.width = layout["objects"][0]["frame"][2];
    frames.height = layout["objects"][0]["frame"][3];
    return frames;
}

class LiveAgent : public testing::Test {
protected:
    void SetUp() override {
        if (!x.ok()) GTEST_SKIP() << "no private X server here: " << x.error();
        recorder = std::make_unique<RecordingClient>();
        ASSERT_TRUE(recorder->ready());
    }

    void startAgent() {
        agent = std::make_unique<ChildProcess>(std::vector<std::string>{kAgent, "--nodelay"},
                                               ChildProcess::Options{.stdoutFile = dir.file("out")});
        ASSERT_TRUE(eventually([&] { return !panelWindow().empty(); })) << "no panel window on the X server";
    }

    // The largest visible window of class Clavora: the keyboard panel.
    std::string panelWindow() {
        std::string best;
        int bestArea = 0;
        for (const auto& window : x.visibleWindows("Clavora"))
            if (auto g = x.geometry(window); g && (*g)[2] >= 200 && (*g)[2] * (*g)[3] > bestArea) {
                best = window;
                bestArea = (*g)[2] * (*g)[3];
            }
        return best;
    }

    // Presses the pointer at the middle of the key on the panel, holds it, and lets go.
    void click(int tag, double hold = 0.05) {
        auto g = x.geometry(panelWindow());
        ASSERT_TRUE(g);
        const auto& [fx, fy, fw, fh] = frames.keys.at(tag);
        int px = (*g)[0] + int((fx + fw / 2) * (*g)[2] / frames.width);
        int py = (*g)[1] + int((frames.height - (fy + fh / 2)) * (*g)[3] / frames.height);  // the view's origin is at its bottom left
        x.xdotool({"mousemove", std::to_string(px), std::to_string(py)});
        x.xdotool({"mousedown", "1"});
        pauseRealTime(hold);
        x.xdotool({"mouseup", "1"});
    }

    // Where the window's top-level frame is among the root window's children, bottom first.
    int stackingPlace(const std::string& windowId) {
        xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
        xcb_window_t window = xcb_window_t(std::stoul(windowId)), root = 0;
        int place = -1;
        for (;;) {  // up to the child of the root that holds it (a window manager's frame)
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
            if (!tree) break;
            root = tree->root;
            xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root || parent == XCB_NONE) break;
            window = parent;
        }
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                if (children[i] == window) place = i;
            std::free(tree);
        }
        xcb_disconnect(c);
        return place;
    }

    // Whether any key is down on the server.
    bool anyKeyDown() {
        xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
        bool down = false;
        if (auto* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
            for (uint8_t byte : keys->keys) down |= byte != 0;
            std::free(keys);
        }
        xcb_disconnect(c);
        return down;
    }

    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};  // no marker: shown
    ScopedEnv backend{"QUORVA_BACKEND", ""};
    PrivateBus bus;
    PrivateXServer x;
    KeyFrames frames = keyFrames();
    std::unique_ptr<RecordingClient> recorder;
    std::unique_ptr<ChildProcess> agent;
};

TEST_F(LiveAgent, ClicksOnThePanelTypeIntoTheFocusedApplicationWhichKeepsTheFocus) {
    startAgent();
    EXPECT_EQ(x.focusedWindow(), recorder->window()) << "the panel took the focus when it appeared";
    for (int tag : {kShift, kH, kE, kL, kL, kO, kComma, kSpace, kShift, kW, kO, kR, kL, kD, kShift, kOne}) click(tag);
    recorder->collectText("Hello, World!");
    EXPECT_EQ(recorder->typed(), "Hello, World!");
    EXPECT_EQ(recorder->focusLosses(), 0);
    EXPECT_EQ(x.focusedWindow(), recorder->window());
    EXPECT_FALSE(anyKeyDown()) << "a key or modifier stayed down after typing";
}

TEST_F(LiveAgent, TheUsersLayoutDecidesWhatAKeyPositionTypes) {
    startAgent();
    ASSERT_EQ(runProgram({"setxkbmap", "-display", x.display(), "de"}).status, 0);
    pauseRealTime(0.3);  // the agent reloads the map it is told has changed
    click(kY);
    click(kShift);
    click(kY);
    recorder->collectText("zZ");
    EXPECT_EQ(recorder->typed(), "zZ");
}

TEST_F(LiveAgent, AHeldKeyRepeatsAtTheSettingsPace) {
    // Ten repeats a second after half a second (the delay setting is a rate: 1 / value seconds).
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyRepeat", "-float", "10"}).status, 0);
    ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyRepeatDelay", "-float", "2"}).status, 0);
    startAgent();
    click(kL, 1.25);
    recorder->collect(0.5);
    std::string typed = recorder->typed();
    EXPECT_EQ(typed.find_first_not_of('l'), std::string::npos) << typed;
    // One press, then repeats from 0.5 s on every 0.1 s: about eight, with room for a loaded machine
    // (a late timer skips the ticks it missed), and never more than the pace allows.
    EXPECT_GE(typed.size(), 3u) << typed;
    EXPECT_LE(typed.size(), 10u) << typed;
}

TEST_F(LiveAgent, TheHotKeyHidesAndShowsThePanelAndItStaysAboveOtherWindows) {
    startAgent();
    x.xdotool({"key", "super+shift+m"});
    EXPECT_TRUE(eventually([&] { return panelWindow().empty(); })) << "the hot key did not hide the panel";
    x.xdotool({"key", "super+shift+m"});
    ASSERT_TRUE(eventually([&] { return !panelWindow().empty(); })) << "the hot key did not show the panel again";

    // Another window raised over it: the panel comes back on top.
    x.xdotool({"windowraise", recorder->window()});
    EXPECT_TRUE(eventually([&] { return stackingPlace(panelWindow()) > stackingPlace(recorder->window()); }));
}

TEST_F(LiveAgent, TheScreenSaverInFrontHidesThePanel) {
    startAgent();
    // An application whose process is called ScreenSaverEngine comes to the front.
    std::string engine = dir.file("ScreenSaverEngine");
    ASSERT_EQ(runProgram({"cp", QUORVA_BUILD_DIR "/test-fixtures/quorva-test-x11-client", engine}).status, 0);
    ChildProcess saver({engine, "saver"});
    ASSERT_TRUE(saver.readLine());
    EXPECT_TRUE(eventually([&] { return panelWindow().empty(); })) << "the front application's switch did not reach the agent";
}

TEST_F(LiveAgent, SigtermWithALatchedShiftLeavesNoKeyDown) {
    startAgent();
    click(kShift);
    ASSERT_TRUE(eventually([&] { return anyKeyDown(); })) << "the latched shift is not held on the server";
    agent->sendSignal(SIGTERM);
    EXPECT_EQ(agent->wait(), 0);
    EXPECT_FALSE(anyKeyDown());
}

}  // namespace
