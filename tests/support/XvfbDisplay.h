#pragma once
// A private X server for one test: Xvfb on a display number it chooses itself (so parallel tests
// never meet), optionally with openbox as the window manager, and DISPLAY pointed at it until the
// end; programs the test starts afterwards inherit it. The test sees the desktop as a person does:
// the windows shown of a WM_CLASS, where they are and what they show, the keys held down, and it
// clicks with the pointer (XTest). Main thread only.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class XvfbDisplay {
public:
    explicit XvfbDisplay(bool windowManager);  // throws std::runtime_error when the server does not start
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    struct Window {
        xcb_window_t id = 0;
        int x = 0, y = 0, width = 0, height = 0;  // on the screen
    };
    // The mapped windows of that class (WM_CLASS's second string), inside a window manager's frames
    // too; the largest one, or none.
    std::vector<Window> shownWindows(const std::string& windowClass);
    std::optional<Window> largestShownWindow(const std::string& windowClass);
    // The pid its program gave the window (_NET_WM_PID), or 0.
    pid_t processOf(const Window& window);
    // The window's pixels as the server holds them; empty when it cannot be read.
    std::string pixels(const Window& window);

    // Moves the pointer there and clicks the first button.
    void click(int x, int y);
    // The key codes the server has down now.
    std::vector<uint8_t> keysDown();

private:
    void collect(xcb_window_t parent, const std::string& windowClass, std::vector<Window>& out);

    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<ChildProcess> windowManager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};
