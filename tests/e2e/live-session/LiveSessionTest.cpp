// The built agent on the live backend, as a desktop session holds it: a private X server (Xvfb with
// openbox), a private session bus with the tests' own StatusNotifierWatcher, and a stand-in system
// bus with the tests' own logind. The status menu is read and driven through dbusmenu; the screen
// saver and the lock act on the panel and the keys held down; "Display settings…" opens the
// settings host on its tab.
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/FakeStatusNotifierWatcher.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Each test gets its own desktop and agent: the fixture sets the environment, brings up buses, X
// server and fakes, then starts the agent and waits until it shows a panel, has registered its
// status item and has questioned logind. The tests act from outside, through dbusmenu calls,
// pointer clicks and bus signals, and judge by window sizes, menu marks, held keys and window
// pictures. Effects arrive some time after their cause, so they are mostly polled through the main
// run loop instead of being read once.
const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";
const std::string kKeyboardLayout = QUORVA_BUILD_DIR "/Clavora.app/Contents/Resources/QV_KeyboardViewController.json";
constexpr int kShiftTag = 55;

// A shown window: its id and where it is on the screen.
struct Shown {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// A status menu entry as dbusmenu lists it: its id and check mark (toggle-state, -1 for none).
struct Entry {
    int32_t id = 0;
    int32_t mark = -1;
};

// The labels of a dbusmenu layout (all levels), each with its id and mark.
void readEntries(sd_bus_message* m, std::map<std::string, Entry>& out) {
    // A node is an id, a property dictionary and an array of variants that each wrap a child node,
    // so the function calls itself for each child. The containers have to be entered and left in
    // step, or later reads start at the wrong place in the message.
    Entry entry;
    std::string label;
    sd_bus_message_enter_container(m, 'r', "ia{sv}av");
    sd_bus_message_read(m, "i", &entry.id);
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        sd_bus_message_read(m, "s", &name);
        std::string property = name;
        const char* text = nullptr;
        // Exactly one branch consumes the variant: read as a string, read as an integer, or
        // skipped. A value left unread would keep the dictionary entry from being closed. An entry
        // without toggle-state keeps the mark -1.
        if (property == "label" && sd_bus_message_read(m, "v", "s", &text) > 0)
            label = text;
        else if (property != "toggle-state" || sd_bus_message_read(m, "v", "i", &entry.mark) <= 0)
            sd_bus_message_skip(m, "v");
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_enter_container(m, 'a', "v");
    while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
        readEntries(m, out);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    // Nodes without a label are left out, though their children have been read already. The map is
    // flat, so of two entries with the same label the later one stored stays, and a parent is
    // stored after its children.
    if (!label.empty()) out[label] = entry;
}

// Where a key of the standard layout is on a panel of that size: its frame's middle, the view's
// origin at its bottom left.
std::pair<int, int> keyCentre(const Shown& panel, int tag) {
    nlohmann::json layout = nlohmann::json::parse(readFile(kKeyboardLayout));
    const nlohmann::json& view = layout["objects"][0];
    // Depth first, and the first match wins. The result points into the parsed layout, so it is
    // good only while that lives; a tag that is not found gives null.
    std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& o) -> const nlohmann::json* {
        if (o.is_object() && o.value("class", "") == "QV_KeyboardButton" && o.value("tag", -1) == tag) return &o;
        if (o.is_structured())
            for (const auto& child : o)
                if (const nlohmann::json* found = find(child)) return found;
        return nullptr;
    };
    // Only the first subview is searched, and the tag has to be in it, because the result is
    // dereferenced below.
    const nlohmann::json* key = find(view["subviews"][0]);
    double width = view["frame"][2], height = view["frame"][3];
    const nlohmann::json& f = (*key)["frame"];
    double x = f[0].get<double>() + f[2].get<double>() / 2, y = f[1].get<double>() + f[3].get<double>() / 2;
    // Scales from view points to panel pixels and turns y over, as the screen counts from the top.
    // With a 600 by 200 view shown at 1200 by 400 from (100, 500), a key centred at (30, 40) is at
    // 100 + 60 = 160 and 500 + 320 = 820.
    return {panel.x + int(x * panel.width / width), panel.y + int((height - y) * panel.height / height)};
}

class LiveSession : public testing::Test {
protected:
    // The order goes from the panel to the status item to logind, so a test body can use all three
    // at once. googletest runs TearDown even when this skips or fails, so agent may still be null
    // and item empty there.
    void SetUp() override {
        if (!x.ok()) GTEST_SKIP() << x.error();
        agent = std::make_unique<ChildProcess>(std::vector<std::string>{kAgent},
                                               ChildProcess::Options{.stdoutFile = dir.file("out")});
        ASSERT_TRUE(eventually([&] { return panel().has_value(); })) << "no panel on the X server";
        ASSERT_TRUE(watcher.waitForRegistrations(1)) << "the agent registered no status item";
        item = watcher.registrations()[0].service;
        ASSERT_TRUE(eventually([&] { return logind.questions().size() >= 2; })) << "the agent never asked logind";
    }
    void TearDown() override {
        // The fixture holds no process handle for the settings host, so it is found through its
        // windows. Unreadable output turns into pid 0, and kill with 0 would signal the test's own
        // process group, hence the check.
        for (const auto& host : x.visibleWindows("quorva-settings"))
            if (pid_t pid = std::atoi(x.xdotool({"getwindowpid", host}).out.c_str()); pid > 0) kill(pid, SIGTERM);
    }

    // Keeps the main run loop turning while it waits, and returns whether the condition came true
    // within the limit of 20.
    bool eventually(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, 20); }
    // The largest shown window of the class.
    std::optional<Shown> largest(const std::string& windowClass) {
        // A window whose geometry cannot be had is passed over, and of two equal areas the first
        // listed stays.
        std::optional<Shown> found;
        for (const auto& id : x.visibleWindows(windowClass))
            if (auto g = x.geometry(id); g && (!found || (*g)[2] * (*g)[3] > found->width * found->height))
                found = Shown{id, (*g)[0], (*g)[1], (*g)[2], (*g)[3]};
        return found;
    }
    // The keyboard panel: the largest shown window of the agent.
    std::optional<Shown> panel() {
        // The width limit keeps a small window of the agent from counting as the panel, so a
        // hidden panel gives nullopt even if such a window is shown.
        auto shown = largest("Clavora");
        return shown && shown->width >= 200 ? shown : std::nullopt;
    }
    std::map<std::string, Entry> menu() {
        // Parent 0 is the root, depth -1 asks for all levels, and the empty name list asks for all
        // properties. The layout is fetched anew at each call, and a failed call gives an empty
        // map.
        BusMessage reply = watcher.peer().call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", [](sd_bus_message* m) {
            sd_bus_message_append(m, "iias", 0, -1, 0);
        });
        std::map<std::string, Entry> entries;
        uint32_t revision = 0;
        if (reply && sd_bus_message_read(reply.get(), "u", &revision) > 0) readEntries(reply.get(), entries);
        return entries;
    }
    void click(const std::string& label) {
        // The id is looked up at the moment of the click instead of being kept from an earlier
        // layout. A label that is not in the menu makes at() throw, which fails the test.
        int32_t id = menu().at(label).id;
        BusMessage reply = watcher.peer().call(item, "/MenuBar", "com.canonical.dbusmenu", "Event", [id](sd_bus_message* m) {
            sd_bus_message_append(m, "isvu", id, "clicked", "s", "", 0u);
        });
        ASSERT_TRUE(reply && !sd_bus_message_is_method_error(reply.get(), nullptr)) << label;
    }
    void latchShift() {
        // Needs the standard keyboard on screen, for the position comes from its layout, and no
        // key down beforehand, since the wait takes whatever key is down for shift. The pointer
        // button is released at once, so a key still down is a latched one.
        auto [px, py] = keyCentre(*panel(), kShiftTag);
        x.xdotool({"mousemove", std::to_string(px), std::to_string(py), "click", "1"});
        ASSERT_TRUE(eventually([&] { return !x.keysDown().empty(); })) << "shift did not go down";
    }

    // Members are built in this order and destroyed in reverse: the environment is in place before
    // the buses and the X server start, and the agent's handle goes before the servers and fakes
    // it talks to.
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path()};  // the settings host's session is the test's own
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};  // no marker: shown
    ScopedEnv backend{"QUORVA_BACKEND", "x11"};
    ScopedEnv session{"XDG_SESSION_ID", FakeLogind::kSessionId};
    PrivateBus sessionBus;
    PrivateBus systemBus{PrivateBus::Kind::System};
    PrivateXServer x;
    FakeStatusNotifierWatcher watcher;
    FakeLogind logind{{}};
    std::unique_ptr<ChildProcess> agent;
    std::string item;
};

TEST_F(LiveSession, TheStatusMenuIsReadAndDrivenThroughDbusmenu) {
    std::map<std::string, Entry> entries = menu();
    for (const char* title : {"Show/hide keyboard", "Standard keyboard", "Function keys", "Hidden at start",
                              "Rotate screen", "90°", "Display settings…", "Quit"})
        EXPECT_TRUE(entries.count(title)) << title;
    EXPECT_EQ(entries["Standard keyboard"].mark, 1);
    EXPECT_EQ(entries["Function keys"].mark, -1);

    // Taken while the standard keyboard shows, as the measure for both switches: at a height of
    // 200 the strip must be under 100, and the way back must reach 200 again.
    int standardHeight = panel()->height;
    click("Function keys");
    EXPECT_TRUE(eventually([&] { return menu()["Function keys"].mark == 1 && menu()["Standard keyboard"].mark == -1; }));
    EXPECT_TRUE(eventually([&] { return panel() && panel()->height < standardHeight / 2; }))
        << "the panel is not the function-key strip";

    click("Show/hide keyboard");
    EXPECT_TRUE(eventually([&] { return !panel(); })) << "the panel is still shown";
    click("Show/hide keyboard");
    EXPECT_TRUE(eventually([&] { return panel().has_value(); })) << "the panel did not come back";

    click("Standard keyboard");
    // Fatal on failure, because latchShift dereferences the panel and aims by the standard layout.
    ASSERT_TRUE(eventually([&] { return panel() && panel()->height >= standardHeight; }));
    latchShift();
    click("Quit");
    // Waiting for the exit first means the keys are read after the agent has had its chance to
    // release shift.
    EXPECT_EQ(agent->wait(), 0);
    EXPECT_EQ(x.keysDown(), std::vector<uint8_t>{}) << "a key is left down";
}

TEST_F(LiveSession, TheScreenSaverHidesAndShowsThePanelAndTheLockReleasesALatchedShift) {
    BusPeer screenSaver(MainLoopBus::Kind::Session);
    auto activeChanged = [&](bool active) {
        // The flag goes in as an int because sd-bus takes a boolean argument as one.
        screenSaver.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                         [active](sd_bus_message* m) { sd_bus_message_append(m, "b", int(active)); });
    };
    activeChanged(true);
    EXPECT_TRUE(eventually([&] { return !panel(); })) << "the screen saver's start left the panel shown";
    activeChanged(false);
    EXPECT_TRUE(eventually([&] { return panel().has_value(); })) << "the screen saver's end did not show the panel";

    latchShift();
    logind.emitLock();
    EXPECT_TRUE(eventually([&] { return x.keysDown().empty(); })) << "the lock left shift down";
    EXPECT_TRUE(panel()) << "locking leaves the panel as it was";
}

TEST_F(LiveSession, DisplaySettingsOpensTheSettingsHostOnTheDisplayTab) {
    BusPeer listener(MainLoopBus::Kind::Session);
    // Listening starts before the click, since a bus signal is not kept for those who subscribe
    // later.
    listener.listen("com.quorva.DistributedNotifications", "Posted");
    click("Display settings…");
    ASSERT_TRUE(eventually([&] { return largest("quorva-settings").has_value(); }))
        << "no settings host on the X server";
    ASSERT_TRUE(listener.waitForSignals(1));
    sd_bus_message* posted = listener.heard()[0].get();
    const char* name = nullptr;
    const char* object = nullptr;
    sd_bus_message_read(posted, "ss", &name, &object);
    EXPECT_STREQ(name, "com.quorva.quorprefs.gototab");
    int64_t tab = -1;
    const char* key = nullptr;
    // Goes on in the message after the two strings, and expects one dictionary entry holding a
    // 64-bit integer.
    ASSERT_GE(sd_bus_message_read(posted, "a{sv}", 1, &key, "x", &tab), 0);
    EXPECT_EQ(tab, 1);

    // What the host shows settles on the tab asked for: asking again for the Display tab changes
    // nothing, asking for the Keyboard tab changes the picture.
    std::string host = largest("quorva-settings")->id;
    std::string shown;
    // Settled means two looks in a row with the same non-empty picture, 0.2 apart: for pictures A,
    // B, B the third look ends the wait. The first look cannot, as shown is still empty.
    ASSERT_TRUE(eventually([&] {
        std::string now = x.pixels(host);
        bool settled = !now.empty() && now == shown;
        shown = now;
        RunLoop::main().runUntil([] { return false; }, 0.2);
        return settled;
    }));
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    center->postNotificationName("com.quorva.quorprefs.gototab", std::nullopt, Value::Dictionary{{"value", 1}});
    // That nothing changes cannot be polled for, so the host gets a fixed time to react before the
    // pictures are compared.
    RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_EQ(x.pixels(host), shown) << "the host was not on the Display tab";
    center->postNotificationName("com.quorva.quorprefs.gototab", std::nullopt, Value::Dictionary{{"value", 0}});
    EXPECT_TRUE(eventually([&] { return x.pixels(host) != shown; })) << "the host does not follow the tab requests";
}

}  // namespace
