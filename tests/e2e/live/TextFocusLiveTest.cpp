// The built agent with AutoShowOnTextFocus on a private X server with a window manager and a
// private session bus, where the accessibility bus starts on demand (at-spi2-core), beside a GTK
// application of the tests' own (tests/fixtures/gtk-text) with a text entry and a button. Clicking
// the entry shows the keyboard, clicking the button hides it, and the application keeps the input
// focus throughout: the panel never takes it.
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RealTime.h"
#include "tests/support/StandInSystemRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>
#include <xcb/xcb.h>

#include <strings.h>
#include <time.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";
const std::string kTextApplication = QUORVA_SOURCE_DIR "/tests/fixtures/gtk-text/main.py";

// The GTK application: its window, where its entry and button are in it, and what it said since.
class TextApplication {
public:
    TextApplication() : process_({"/usr/bin/python3", kTextApplication}, {.stdoutFile = std::nullopt, .discardStderr = true}) {
        while (auto line = process_.readLine(20)) {
            json event = json::parse(*line, nullptr, false);
            if (!event.is_object() || event.value("event", "") != "ready") continue;
            window = std::to_string(event.value("window", 0u));
            entry = event["entry"].get<std::array<int, 4>>();
            button = event["button"].get<std::array<int, 4>>();
            return;
        }
    }
    bool ready() const { return !window.empty(); }

    // Reads what it said until nothing more comes for a moment.
    void collect() {
        while (auto line = process_.readLine(0.3)) {
            json event = json::parse(*line, nullptr, false);
            if (!event.is_object()) continue;
            if (event.value("event", "") == "focus") focus = event["widget"].is_string() ? event["widget"] : "";
            if (event.value("event", "") == "active" && !event.value("in", true)) ++deactivations;
        }
    }

    std::string window;
    std::array<int, 4> entry{}, button{};
    std::string focus = "button";  // where it puts it at start
    int deactivations = 0;

private:
    ChildProcess process_;
};

class LiveTextFocus : public testing::Test {
protected:
    void SetUp() override {
        if (!x.ok()) GTEST_SKIP() << "no private X server here: " << x.error();
        ASSERT_EQ(runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "AutoShowOnTextFocus",
                              "-int", "1"})
                      .status,
                  0);
        application = std::make_unique<TextApplication>();
        ASSERT_TRUE(application->ready()) << "the GTK application did not come up";
        ASSERT_TRUE(eventually([&] { return x.focusedWindow() == application->window; }));
        // Where the panel first shows, over the entry: it has to move to leave the entry free.
        x.xdotool({"windowmove", application->window, "300", "420"});
        ASSERT_TRUE(eventually([&] { return onScreen(application->entry)[1] > 420; }));
        agent = std::make_unique<ChildProcess>(std::vector<std::string>{kAgent, "--nodelay"},
                                               ChildProcess::Options{.stdoutFile = dir.file("out")});
        ASSERT_TRUE(eventually([&] { return panelShown(); })) << "no panel window on the X server";
        ASSERT_TRUE(eventually([&] { return agentHearsFocusChanges(); }))
            << "the agent never registered for focus changes: " << readFile(dir.file("out"));
        x.xdotool({"key", "super+shift+m"});  // put away, as a user who does not need it now would
        ASSERT_TRUE(eventually([&] { return !panelShown(); })) << "the hot key did not hide the panel";
        // The hot key's grab takes the keyboard from the application for a moment: that is no loss.
        application->collect();
        application->deactivations = 0;
    }

    bool panelShown() {
        for (const auto& window : x.visibleWindows("Clavora"))
            if (auto g = x.geometry(window); g && (*g)[2] >= 200) return true;
        return false;
    }

    // The accessibility registry lists the focus events among those some client listens for.
    bool agentHearsFocusChanges() {
        sd_bus* session = nullptr;
        sd_bus* accessibility = nullptr;
        sd_bus_message* reply = nullptr;
        const char* address = nullptr;
        bool registered = false;
        if (sd_bus_open_user(&session) >= 0 &&
            sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, &reply,
                               nullptr) >= 0 &&
            sd_bus_message_read(reply, "s", &address) > 0 && sd_bus_new(&accessibility) >= 0 &&
            sd_bus_set_address(accessibility, address) >= 0 && sd_bus_set_bus_client(accessibility, 1) >= 0 &&
            sd_bus_start(accessibility) >= 0) {
            sd_bus_message* events = nullptr;
            if (sd_bus_call_method(accessibility, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                   "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr, &events, nullptr) >= 0 &&
                sd_bus_message_enter_container(events, 'a', "(ss)") > 0) {
                const char *listener = nullptr, *event = nullptr;
                // The registry spells the event its own way ("Object:StateChanged:Focused").
                while (sd_bus_message_read(events, "(ss)", &listener, &event) > 0)
                    registered |= strcasecmp(event, "Object:StateChanged:Focused") == 0;
            }
            sd_bus_message_unref(events);
        }
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(accessibility);
        sd_bus_flush_close_unref(session);
        return registered;
    }

    // The application's widget on the screen. Where the window is comes from the server itself: a
    // window manager's frame around it shifts what xdotool reports.
    std::array<int, 4> onScreen(const std::array<int, 4>& widget) {
        xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto window = xcb_window_t(std::stoul(application->window));
        auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        std::array<int, 4> rect{};
        if (origin) rect = {origin->dst_x + widget[0], origin->dst_y + widget[1], widget[2], widget[3]};
        std::free(origin);
        xcb_disconnect(c);
        return rect;
    }

    // A user's click at the middle of the application's widget.
    void click(const std::array<int, 4>& widget) {
        auto [left, top, width, height] = onScreen(widget);
        x.xdotool({"mousemove", std::to_string(left + width / 2), std::to_string(top + height / 2)});
        x.xdotool({"click", "1"});
    }

    // The panel on the screen and the entry share no pixel.
    bool panelClearOfTheEntry() {
        auto [left, top, width, height] = onScreen(application->entry);
        for (const auto& window : x.visibleWindows("Clavora")) {
            auto g = x.geometry(window);
            if (!g || (*g)[2] < 200) continue;
            return (*g)[0] >= left + width || left >= (*g)[0] + (*g)[2] || (*g)[1] >= top + height ||
                   top >= (*g)[1] + (*g)[3];
        }
        return false;
    }

    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    // The accessibility bus's socket goes there, and nothing reads the desktop's own settings.
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path()};
    ScopedEnv settings{"GSETTINGS_BACKEND", "memory"};
    ScopedEnv root{"QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(dir.file("root"))};
    ScopedEnv backend{"QUORVA_BACKEND", ""};
    PrivateBus bus;
    PrivateXServer x;
    std::unique_ptr<TextApplication> application;
    std::unique_ptr<ChildProcess> agent;
};

}  // namespace

TEST_F(LiveTextFocus, TheEntryShowsThePanelTheButtonHidesItAndTheEntryKeepsTheFocus) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        click(application->entry);
        EXPECT_TRUE(eventually([&] { return panelShown(); })) << "the entry took the focus and no panel showed";
        EXPECT_TRUE(eventually([&] { return panelClearOfTheEntry(); })) << "the panel covers the entry";
        application->collect();
        EXPECT_EQ(application->focus, "entry");
        EXPECT_EQ(x.focusedWindow(), application->window) << "the panel took the input focus";

        click(application->button);
        EXPECT_TRUE(eventually([&] { return !panelShown(); })) << "the button took the focus and the panel stayed";
        application->collect();
        EXPECT_EQ(application->focus, "button");
        EXPECT_EQ(x.focusedWindow(), application->window);
    }
    EXPECT_EQ(application->deactivations, 0) << "the application lost the focus on the way";
}
