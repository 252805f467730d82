#pragma once
// The desktop as one picture: a background the size of the main screen (at least 200 x 100) with
// every visible window drawn over it at its frame and alpha, back to front, and the menu bar along
// the top with its open menus at their levels: the bar above normal and floating windows, the menus
// above the bar's level, and windows of the pop-up level and above (the keyboard panel, the screen
// saver) over both. The windows and status items may come from several processes; each process
// draws its own windows' pictures.
#include "platform/appkit/WindowServer.h"
#include "platform/virtual/desktop/MenuBarPicture.h"

#include <cstdint>
#include <memory>
#include <vector>

class ImageGraphicsContext;
class NSImage;

// One window as the desktop stacks it.
struct DesktopWindow {
    WindowSnapshot window;
    // When the window was last brought to the front: later stamps lie above earlier ones of the
    // same level, also across processes.
    uint64_t order = 0;
    std::shared_ptr<NSImage> picture;  // the window's own pixels, when drawn
};

class DesktopPicture {
public:
    static constexpr double kMinimumWidth = 200;
    static constexpr double kMinimumHeight = 100;

    // Back to front: by level, then by order.
    static void sortBackToFront(std::vector<DesktopWindow>& windows);
    // Windows that are not visible, or have no picture, are left out. Screen coordinates have their
    // origin at the bottom left, as the picture's do; `scale` is the picture's pixels per point.
    static std::shared_ptr<ImageGraphicsContext> draw(NSSize screen, std::vector<DesktopWindow> windows,
                                                      MenuBarContents menuBar = {}, double scale = 1);
};
