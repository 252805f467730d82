// A tap on an on-screen keyboard, on a private X server, as a recording application sees it: the
// time from the pointer's press and release (sent through XTest, as a tablet's pen would arrive)
// to the KeyPress the keyboard makes in the application that has the focus. The floor is XTest's
// own key press to KeyPress; ours is Clavora on the live backend; the peers are the on-screen
// keyboards of the distribution, each studied as a user would (a click in its window where a
// letter key is). No window manager: nothing stands between the pointer and the windows.
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

void pause(double seconds) {
    timespec t{long(seconds), long((seconds - long(seconds)) * 1e9)};
    nanosleep(&t, nullptr);
}

std::string temporaryFolder() {
    char pattern[] = "/tmp/quorva-live-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

// The private server, and a window of ours that holds the focus and hears the keys.
class Desk {
public:
    static Desk& shared() {
        static Desk* desk = new Desk;
        return *desk;
    }
    bool ok() const { return c_ != nullptr; }
    const std::string& display() const { return display_; }
    const std::string& folder() const { return folder_; }
    xcb_connection_t* xcb() const { return c_; }
    xcb_window_t root() const { return root_; }

    // Seconds from send() to the KeyPress in our window, or nullopt when none came within a second.
    std::optional<double> keyPressAfter(const std::function<void()>& send) {
        drain();
        double start = Clock::monotonicSeconds();
        send();
        xcb_flush(c_);
        // The recorder sleeps in poll() until the server writes to it, as the focused application
        // does: the time is read when the event arrives, not at the next turn of a sleeping loop
        // (a 20 µs nanosleep lasts 50-110 µs here, the default timer slack included).
        pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (Clock::monotonicSeconds() - start < 1) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                poll(&readable, 1, 10);
                continue;
            }
            bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
            if (press) return Clock::monotonicSeconds() - start;
        }
        return std::nullopt;
    }
    // Lets the keyboards settle, and forgets what the window heard so far.
    void drain(double seconds = 0) {
        double end = Clock::monotonicSeconds() + seconds;
        do {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
            if (seconds > 0) pause(0.005);
        } while (Clock::monotonicSeconds() < end);
    }
    void tap(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void key(xcb_keycode_t code) {
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // The first top-level window whose WM_CLASS or WM_NAME holds the text, with its geometry, waiting up to the
    // timeout; nullopt when none shows.
    std::optional<std::array<int, 4>> windowOfClass(const std::string& text, double timeout) {
        for (double end = Clock::monotonicSeconds() + timeout; Clock::monotonicSeconds() < end; pause(0.02)) {
            auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
            if (!tree) continue;
            std::optional<std::array<int, 4>> found;
            xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                auto* attributes = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
                bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (!viewable || children[i] == recorder_) continue;
                auto* property = xcb_get_property_reply(
                    c_, xcb_get_property(c_, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
                std::string names;  // WM_CLASS, then WM_NAME: some keyboards set only a title
                if (property)
                    names.assign(static_cast<const char*>(xcb_get_property_value(property)),
                                 size_t(xcb_get_property_value_length(property)));
                std::free(property);
                property = xcb_get_property_reply(
                    c_, xcb_get_property(c_, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
                if (property)
                    names.append(static_cast<const char*>(xcb_get_property_value(property)),
                                 size_t(xcb_get_property_value_length(property)));
                std::free(property);
                if (names.find(text) == std::string::npos) continue;
                auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
                if (g && g->width >= 100) found = std::array<int, 4>{g->x, g->y, g->width, g->height};
                std::free(g);
            }
            std::free(tree);
            if (found) return found;
        }
        return std::nullopt;
    }
    void stopServer() {
        for (const auto& task : {bus_, server_})
            if (task && task->isRunning()) kill(task->processIdentifier(), SIGTERM);
    }
    void focusOurWindow() {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, recorder_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

private:
    Desk() : folder_(temporaryFolder()) {
        server_ = std::make_shared<NSTask>();
        auto out = NSPipe::pipe();
        server_->setLaunchPath("/usr/bin/Xvfb");
        server_->setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        server_->setStandardOutput(out);
        server_->setStandardError(std::make_shared<NSFileHandle>(open("/dev/null", O_WRONLY | O_CLOEXEC)));
        if (!server_->launch(nullptr)) return;
        // The server goes with this program, however its benchmarks end.
        std::atexit([] { Desk::shared().stopServer(); });
        std::string number;
        int fd = out->fileHandleForReading()->fileDescriptor();
        for (char ch; read(fd, &ch, 1) == 1 && ch != '\n';) number += ch;
        display_ = ":" + number;
        c_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) {
            c_ = nullptr;
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        recorder_ = xcb_generate_id(c_);
        uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, recorder_, root_, 900, 0, 300, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, recorder_);
        focusOurWindow();
        setenv("DISPLAY", display_.c_str(), 1);
        // A session bus of its own, which some keyboards need to start at all.
        bus_ = std::make_shared<NSTask>();
        auto busOut = NSPipe::pipe();
        bus_->setLaunchPath("/usr/bin/dbus-daemon");
        bus_->setArguments({"--session", "--nofork", "--print-address=1"});
        bus_->setStandardOutput(busOut);
        bus_->setStandardError(std::make_shared<NSFileHandle>(open("/dev/null", O_WRONLY | O_CLOEXEC)));
        if (bus_->launch(nullptr)) {
            std::string address;
            int busFd = busOut->fileHandleForReading()->fileDescriptor();
            for (char ch; read(busFd, &ch, 1) == 1 && ch != '\n';) address += ch;
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        }
    }

    std::shared_ptr<NSTask> server_, bus_;
    std::string display_, folder_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0, recorder_ = 0;
};

// A keyboard program running on the desk for one benchmark, ended afterwards.
class Keyboard {
public:
    Keyboard(const std::string& program, std::vector<std::string> arguments, std::map<std::string, std::string> env = {}) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        task_ = std::make_shared<NSTask>();
        task_->setLaunchPath(program);
        task_->setArguments(std::move(arguments));
        auto null = std::make_shared<NSFileHandle>(open("/dev/null", O_RDWR | O_CLOEXEC));
        task_->setStandardOutput(null);
        task_->setStandardError(null);
        started_ = access(program.c_str(), X_OK) == 0 && task_->launch(nullptr);
    }
    ~Keyboard() {
        if (started_ && task_->isRunning()) {
            kill(task_->processIdentifier(), SIGTERM);
            for (double end = Clock::monotonicSeconds() + 3; task_->isRunning() && Clock::monotonicSeconds() < end;) pause(0.01);
            if (task_->isRunning()) kill(task_->processIdentifier(), SIGKILL);
        }
    }
    bool started() const { return started_; }

private:
    std::shared_ptr<NSTask> task_;
    bool started_ = false;
};

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Runs the measured taps: each iteration's time is one tap's latency; the median is a counter.
void measure(benchmark::State& state, const std::function<void()>& send) {
    Desk& desk = Desk::shared();
    std::vector<double> samples;
    for (auto _ : state) {
        auto latency = desk.keyPressAfter(send);
        if (!latency) {
            state.SkipWithError("a tap made no key press");
            return;
        }
        state.SetIterationTime(*latency);
        samples.push_back(*latency);
        desk.drain(0.02);
    }
    state.counters["median_us"] = median(samples) * 1e6;
}

void BM_XTestKeyPressFloor(benchmark::State& state) {
    Desk& desk = Desk::shared();
    if (!desk.ok()) return state.SkipWithError("no private X server (Xvfb)");
    measure(state, [&] { desk.key(38); });  // the A key of the evdev keymaps
}
BENCHMARK(BM_XTestKeyPressFloor)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The least any keyboard that is a process of its own can do: a client with a window that, on a
// ButtonPress in it, sends XTest's press and release of the A key at once. It runs in a process
// forked from this one, with a connection of its own, asleep in poll() between taps as a
// keyboard's run loop is; what it adds over the floor is the crossing of a process.
class Relay {
public:
    static constexpr int kX = 0, kY = 0, kWidth = 200, kHeight = 100;

    explicit Relay(const std::string& display) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            _exit(serve(display, ready[1]));
        }
        close(ready[1]);
        char byte = 0;
        started_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~Relay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return started_; }

private:
    static int serve(const std::string& display, int ready) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) return 1;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t window = xcb_generate_id(c);
        uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, kX, kY, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // mapped once it answers
        if (write(ready, "1", 1) != 1) return 1;
        close(ready);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (!xcb_connection_has_error(c)) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                    xcb_test_fake_input(c, XCB_KEY_PRESS, 38, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                    xcb_test_fake_input(c, XCB_KEY_RELEASE, 38, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                    xcb_flush(c);
                }
                std::free(event);
            }
            poll(&fd, 1, -1);
        }
        return 0;
    }

    pid_t pid_ = -1;
    bool started_ = false;
};

void BM_XTestRelayTap(benchmark::State& state) {
    Desk& desk = Desk::shared();
    if (!desk.ok()) return state.SkipWithError("no private X server (Xvfb)");
    Relay relay(desk.display());
    if (!relay.started()) return state.SkipWithError("the relay did not start");
    desk.drain(0.1);
    measure(state, [&] { desk.tap(Relay::kX + Relay::kWidth / 2, Relay::kY + Relay::kHeight / 2); });
}
BENCHMARK(BM_XTestRelayTap)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The point in the keyboard's window of the key tagged 43 (A), from the interface description.
std::array<int, 2> keyAOnPanel(const std::array<int, 4>& window) {
    std::ifstream in(QUORVA_BUILD_DIR "/Clavora.app/Contents/Resources/QV_KeyboardViewController.json");
    auto layout = nlohmann::json::parse(in, nullptr, false);
    std::array<double, 4> frame{};
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
        if (node.is_object()) {
            if (node.value("class", "") == "QV_KeyboardButton" && node.value("tag", -1) == 43 && frame[2] == 0)
                frame = node["frame"].get<std::array<double, 4>>();
            for (const auto& [key, value] : node.items()) walk(value);
        } else if (node.is_array()) {
            for (const auto& value : node) walk(value);
        }
    };
    walk(layout["objects"][0]["subviews"][0]);
    double width = layout["objects"][0]["frame"][2], height = layout["objects"][0]["frame"][3];
    return {window[0] + int((frame[0] + frame[2] / 2) * window[2] / width),
            window[1] + int((height - (frame[1] + frame[3] / 2)) * window[3] / height)};
}

void BM_ClavoraTap(benchmark::State& state) {
    Desk& desk = Desk::shared();
    if (!desk.ok()) return state.SkipWithError("no private X server (Xvfb)");
    std::string home = desk.folder() + "/clavora";
    mkdir(home.c_str(), 0700);
    Keyboard agent(QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora", {"--nodelay"},
                   {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/config"}, {"QUORVA_BACKEND", "x11"},
                    {"QUORVA_SYSTEM_ROOT", QUORVA_BUILD_DIR "/system-root"}});
    auto window = desk.windowOfClass("Clavora", 15);
    if (!agent.started() || !window) return state.SkipWithError("Clavora did not show its keyboard");
    desk.drain(0.5);
    auto [x, y] = keyAOnPanel(*window);
    measure(state, [&] { desk.tap(x, y); });
}
BENCHMARK(BM_ClavoraTap)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A peer, as a user meets it: started with no options; the first point of a grid over its window
// where a tap types a key is where its taps go.
void peerTap(benchmark::State& state, const std::string& program, const std::string& windowClass) {
    Desk& desk = Desk::shared();
    if (!desk.ok()) return state.SkipWithError("no private X server (Xvfb)");
    Keyboard peer(program, {});
    if (!peer.started()) return state.SkipWithError((program + " is not installed").c_str());
    auto window = desk.windowOfClass(windowClass, 20);
    if (!window) return state.SkipWithError((program + " showed no window").c_str());
    desk.drain(1);
    desk.focusOurWindow();
    auto [wx, wy, ww, wh] = *window;
    std::optional<std::array<int, 2>> where;
    for (double fy : {0.55, 0.45, 0.65, 0.35}) {
        for (double fx : {0.35, 0.5, 0.25, 0.6}) {
            int x = wx + int(ww * fx), y = wy + int(wh * fy);
            if (desk.keyPressAfter([&] { desk.tap(x, y); })) {
                where = std::array<int, 2>{x, y};
                break;
            }
            desk.drain(0.05);
        }
        if (where) break;
    }
    if (!where) return state.SkipWithError((program + ": no tap in its window typed into the focused window").c_str());
    desk.drain(0.3);
    measure(state, [&] { desk.tap((*where)[0], (*where)[1]); });
}

void BM_PeerTap_xvkbd(benchmark::State& state) { peerTap(state, "/usr/bin/xvkbd", "xvkbd"); }
void BM_PeerTap_matchbox(benchmark::State& state) { peerTap(state, "/usr/bin/matchbox-keyboard", "Keyboard"); }
void BM_PeerTap_onboard(benchmark::State& state) { peerTap(state, "/usr/bin/onboard", "nboard"); }
BENCHMARK(BM_PeerTap_xvkbd)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerTap_matchbox)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerTap_onboard)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
