#pragma once
// A private X server for one test: Xvfb on a display number of its own, optionally with a window
// manager (openbox), and DISPLAY pointing at it while the object lives. Never the user's display.
// `ok()` is false (with the reason) when the server cannot run here; tests skip then.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PrivateXServer {
public:
    struct Options {
        bool windowManager = true;
        std::string size = "1280x800";
    };
    explicit PrivateXServer(Options options);
    PrivateXServer() : PrivateXServer(Options{}) {}
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    // The visible windows whose WM_CLASS is `windowClass` (xdotool's search), as X window ids.
    std::vector<std::string> visibleWindows(const std::string& windowClass) const;
    // x, y, width, height of a window on the screen.
    std::optional<std::vector<int>> geometry(const std::string& window) const;
    // The window that has the input focus.
    std::string focusedWindow() const;
    // The window's pixels as the server holds them; empty when they cannot be read.
    std::string pixels(const std::string& window) const;
    // The key codes the server has down now.
    std::vector<uint8_t> keysDown() const;
    // xdotool with these arguments, run to its end.
    ProgramResult xdotool(std::vector<std::string> arguments) const;

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ScopedEnv> displayVariable_;
    std::string display_;
    std::string error_;
};

// The recording application (tests/fixtures/x11-client) started on the current display; it holds
// the focus and tells what it receives (key presses with their keysym and text, focus changes).
class RecordingClient {
public:
    explicit RecordingClient(const std::string& name = "recorder");
    bool ready() const { return !window_.empty(); }
    const std::string& window() const { return window_; }
    pid_t pid() const { return process_->pid(); }

    // Reads what arrived until nothing more comes for `quiet` seconds (or `timeout` passed).
    void collect(double quiet = 0.3, double timeout = 5);
    // Reads until the text typed so far is at least as long as `text` (or `timeout` passed), then
    // what follows at once; a loaded machine may be slow to type.
    void collectText(const std::string& text, double timeout = 15);
    // The text the key presses so far typed, in order.
    std::string typed() const;
    // The keysym names of the presses, in order.
    std::vector<std::string> pressedKeysyms() const;
    int focusLosses() const { return focusLosses_; }
    // Key presses and releases received so far.
    size_t keyEvents() const { return keyEvents_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string window_;
    std::vector<std::pair<std::string, std::string>> presses_;  // keysym, text
    int focusLosses_ = 0;
    size_t keyEvents_ = 0;
};
