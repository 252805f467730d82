/*
 * Runs an X server and, if asked, a window manager as child processes, and looks at the display
 * through xdotool and short-lived xcb connections. The constructor goes in order: server, display
 * number, DISPLAY, window manager; it stops at the first failure and leaves the reason in error_.
 * RecordingClient starts a separate program that reports its input events as JSON lines, which the
 * collect methods turn into key presses and counts.
 */
#include "tests/support/PrivateXServer.h"

#include "platform/foundation/Clock.h"
#include "tests/support/RealTime.h"

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Whether a window manager has finished starting: the list of the windows it manages
// (_NET_CLIENT_LIST on the root window) is the last thing it publishes.
bool windowManagerRuns(const std::string& display) {
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the disconnect below is due in both cases.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool runs = false;
    if (!xcb_connection_has_error(c)) {
        const char* name = "_NET_CLIENT_LIST";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom) {
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // A property that was never set comes back with type none. An empty list still has a
            // type, so a manager without windows counts as running.
            runs = reply && reply->type != XCB_NONE;
            std::free(reply);
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return runs;
}

}  // namespace

PrivateXServer::PrivateXServer(Options options) {
    std::optional<std::string> number;
    // Servers that start at the same moment can both choose the first free display; the one that
    // loses ends ("server already running") and a new one chooses again.
    for (int attempt = 0; attempt < 3 && (!number || number->empty()); ++attempt) {
        try {
            // "-displayfd 1" lets Xvfb pick a free display and write its number to standard
            // output, the pipe read below. On a retry the assignment destroys the earlier child.
            server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
                "Xvfb", "-displayfd", "1", "-screen", "0", options.size + "x24", "-nolisten", "tcp", "-noreset"});
        } catch (const std::exception& e) {
            error_ = std::string("Xvfb cannot start: ") + e.what();
            return;
        }
        // Nothing comes back when the server ends or stays silent for 15 seconds; both lead to
        // another attempt while attempts remain.
        number = server_->readLine(15);
    }
    if (!number || number->empty()) {
        error_ = "Xvfb did not say which display it serves";
        return;
    }
    display_ = ":" + *number;
    // Has to precede openbox, which inherits DISPLAY when it starts. A number of "99" gives ":99".
    displayVariable_ = std::make_unique<ScopedEnv>("DISPLAY", display_);
    if (!options.windowManager) return;
    try {
        windowManager_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"openbox"}, ChildProcess::Options{.stdoutFile = std::nullopt, .discardStderr = true});
    } catch (const std::exception& e) {
        error_ = std::string("openbox cannot start: ") + e.what();
        return;
    }
    // Asks again about every 0.02 seconds until the manager has published its list or 10 seconds
    // have passed.
    for (double deadline = Clock::monotonicSeconds() + 10; !windowManagerRuns(display_); pauseRealTime(0.02))
        if (Clock::monotonicSeconds() > deadline) {
            error_ = "openbox did not come up";
            return;
        }
}

PrivateXServer::~PrivateXServer() {
    // The window manager goes first, while the server it is connected to still runs.
    windowManager_.reset();
    server_.reset();
}

// Taken by value so that the program name can be put in front. The display is not passed on;
// xdotool finds it through the inherited DISPLAY.
ProgramResult PrivateXServer::xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return runProgram(arguments);
}

std::vector<std::string> PrivateXServer::visibleWindows(const std::string& windowClass) const {
    std::vector<std::string> windows;
    // xdotool matches the class as a regular expression; the anchors keep "Foo" from also finding
    // "FooBar".
    std::istringstream in(xdotool({"search", "--onlyvisible", "--class", "^" + windowClass + "$"}).out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) windows.push_back(line);
    return windows;
}

std::optional<std::vector<int>> PrivateXServer::geometry(const std::string& window) const {
    std::string out = xdotool({"getwindowgeometry", "--shell", window}).out;
    std::vector<int> values;
    for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        // A key counts only at the start of a line, either after a line feed or at the very
        // beginning of the output. In "WINDOW=5\nX=10" the match is at 8, the key starts at 9 and
        // the number is read from 11.
        auto at = out.find(std::string("\n") + key);
        if (at == std::string::npos && out.rfind(key, 0) != 0) return std::nullopt;
        at = at == std::string::npos ? 0 : at + 1;
        values.push_back(std::atoi(out.c_str() + at + std::strlen(key)));
    }
    return values;
}

std::string PrivateXServer::focusedWindow() const {
    // The trailing line feed is cut off so that the id compares equal to those from
    // visibleWindows().
    std::string out = xdotool({"getwindowfocus"}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Gives the raw image bytes in the server's own layout, fit for comparing two captures. The result
// is empty when the connection, the geometry or the image request fails.
std::string PrivateXServer::pixels(const std::string& window) const {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    std::string bytes;
    auto geometry = this->geometry(window);
    if (!xcb_connection_has_error(c) && geometry) {
        // Window ids travel as decimal text, as xdotool prints them.
        auto id = xcb_window_t(std::strtoul(window.c_str(), nullptr, 10));
        auto* image = xcb_get_image_reply(c,
                                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, uint16_t((*geometry)[2]),
                                                        uint16_t((*geometry)[3]), ~0u),
                                          nullptr);
        if (image)
            bytes.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)), size_t(xcb_get_image_data_length(image)));
        std::free(image);
    }
    xcb_disconnect(c);
    return bytes;
}

std::vector<uint8_t> PrivateXServer::keysDown() const {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    std::vector<uint8_t> down;
    auto* keymap = xcb_connection_has_error(c) ? nullptr : xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    // The keymap is a bitmap of 32 bytes with one bit per key code: code 38 is bit 6 of byte 4. X
    // key codes start at 8.
    for (int code = 8; keymap && code < 256; ++code)
        if (keymap->keys[code / 8] & (1 << (code % 8))) down.push_back(uint8_t(code));
    std::free(keymap);
    xcb_disconnect(c);
    return down;
}

RecordingClient::RecordingClient(const std::string& name)
    : process_(std::make_unique<ChildProcess>(
          std::vector<std::string>{std::string(QUORVA_BUILD_DIR) + "/test-fixtures/quorva-test-x11-client", name})) {
    // One 10-second limit covers all lines before "ready", so each read gets just the time left.
    // If "ready" does not come, window_ stays empty.
    for (double deadline = Clock::monotonicSeconds() + 10; Clock::monotonicSeconds() < deadline;) {
        auto line = process_->readLine(deadline - Clock::monotonicSeconds());
        if (!line) break;
        auto event = nlohmann::json::parse(*line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "ready") {
            window_ = std::to_string(event.value("window", 0u));
            break;
        }
    }
}

// Ends after `quiet` seconds without a line, or at end of file. The timeout is checked between
// lines, so the last read can overrun it by up to `quiet`.
void RecordingClient::collect(double quiet, double timeout) {
    for (double deadline = Clock::monotonicSeconds() + timeout; Clock::monotonicSeconds() < deadline;) {
        auto line = process_->readLine(quiet);
        if (!line) return;
        auto event = nlohmann::json::parse(*line, nullptr, false);
        if (!event.is_object()) continue;
        std::string kind = event.value("event", "");
        // Counts presses and releases alike, while presses_ below takes presses alone.
        if (kind == "key") ++keyEvents_;
        if (kind == "key" && event.value("press", false))
            presses_.emplace_back(event.value("keysym", ""), event.value("text", ""));
        else if (kind == "focus" && !event.value("in", true))
            ++focusLosses_;
    }
}

// Waits by length, not content: wrong characters also end the loop, and the test's comparison then
// shows them.
void RecordingClient::collectText(const std::string& text, double timeout) {
    for (double deadline = Clock::monotonicSeconds() + timeout; typed().size() < text.size() && Clock::monotonicSeconds() < deadline;)
        collect(0.1, deadline - Clock::monotonicSeconds());
    // One more round picks up input beyond the expected length, such as a doubled character.
    collect();
}

// Keys without text, such as modifiers reported with an empty string, add nothing here but do
// appear in pressedKeysyms().
std::string RecordingClient::typed() const {
    std::string text;
    for (const auto& [keysym, characters] : presses_) text += characters;
    return text;
}

std::vector<std::string> RecordingClient::pressedKeysyms() const {
    std::vector<std::string> keysyms;
    for (const auto& [keysym, characters] : presses_) keysyms.push_back(keysym);
    return keysyms;
}
