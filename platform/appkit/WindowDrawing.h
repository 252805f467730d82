#pragma once
// A window drawn as a desktop shows it: its background colour, then its view tree. Every window
// server that puts a window's pixels somewhere uses it: the virtual desktop's screenshots, a live
// desktop's windows. Main thread only.
#include "platform/foundation/NSGeometry.h"

#include <memory>
#include <string>

class ImageGraphicsContext;
class NSGraphicsContext;
class NSWindow;

class WindowDrawing {
public:
    // The window drawn into an image of its size at the scale (a zero-size window gives an image
    // without pixels).
    static std::shared_ptr<ImageGraphicsContext> image(const NSWindow& window, double scale = 1);
    // The window of that number, or nullptr when this process has none.
    static std::shared_ptr<ImageGraphicsContext> image(long windowNumber, double scale = 1);
    static bool writePNG(const NSWindow& window, const std::string& path, double scale = 1);

    // What needs drawing again (window coordinates): the union of the views that are marked as
    // needing display; empty when nothing is.
    static NSRect dirtyRect(const NSWindow& window);

    // The part `dirty` (window coordinates) of the window drawn into a context that covers it,
    // origin at the window's bottom left.
    static void draw(const NSWindow& window, const std::shared_ptr<NSGraphicsContext>& context, NSRect dirty);
};
