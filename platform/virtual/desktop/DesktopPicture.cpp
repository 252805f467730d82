/*
 * Paints the desktop into an image in one pass from back to front: the background, then the sorted
 * windows, with the menu bar and its menus slotted in where their levels fall.
 */
#include "platform/virtual/desktop/DesktopPicture.h"

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/NSImage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>

void DesktopPicture::sortBackToFront(std::vector<DesktopWindow>& windows) {
    // The sort is stable, so windows with equal level and order keep the sequence they came in.
    std::stable_sort(windows.begin(), windows.end(), [](const DesktopWindow& a, const DesktopWindow& b) {
        if (a.window.level != b.window.level) return a.window.level < b.window.level;
        return a.order < b.order;
    });
}

std::shared_ptr<ImageGraphicsContext> DesktopPicture::draw(NSSize screen, std::vector<DesktopWindow> windows,
                                                          MenuBarContents menuBar, double scale) {
    // A side that is NaN or infinite becomes the minimum, and a small one is raised to it: 0 x
    // 1080 gives 200 x 1080.
    auto usable = [](double side, double minimum) { return std::isfinite(side) ? std::max(side, minimum) : minimum; };
    NSSize size{usable(screen.width, kMinimumWidth), usable(screen.height, kMinimumHeight)};
    auto context = ImageGraphicsContext::create(size, scale);
    NSGraphicsContext::CurrentScope scope(context);
    // A plain desk: darker at the bottom, so that windows of any colour stand out.
    NSGradient(NSColor::colorWithCalibratedRed(0.11, 0.20, 0.31, 1), NSColor::colorWithCalibratedRed(0.28, 0.45, 0.60, 1))
        .drawInRect({{0, 0}, size}, 90);
    sortBackToFront(windows);
    const MenuBarPicture bar(size, std::move(menuBar));
    // The bar and its menus take their places among the windows' levels, as their windows would.
    const std::pair<long, std::function<void()>> layers[] = {
        {NSMainMenuWindowLevel, [&] { bar.drawBar(); }},
        {NSPopUpMenuWindowLevel, [&] { bar.drawMenus(); }},
    };
    size_t layer = 0;
    for (const auto& w : windows) {
        // Draws each layer just before the first window at or above its level, so a window of
        // exactly the bar's level covers the bar. Hidden windows advance the layers as well, which
        // does not alter the stacking.
        for (; layer < std::size(layers) && w.window.level >= layers[layer].first; ++layer) layers[layer].second();
        if (!w.window.visible || !w.picture) continue;
        // Tested for finiteness first because std::clamp would let NaN through.
        double alpha = std::isfinite(w.window.alpha) ? std::clamp(w.window.alpha, 0.0, 1.0) : 0;
        w.picture->drawInRect(w.window.frame, NSZeroRect, NSCompositeSourceOver, alpha);
    }
    // Layers that no window reached are drawn now; with no windows at all, both are.
    for (; layer < std::size(layers); ++layer) layers[layer].second();
    return context;
}
