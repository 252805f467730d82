/*
 * Draws a window's background and view tree into a graphics context, and works out which area
 * needs drawing again. The image and PNG methods all end in draw with the full window size as the
 * dirty area.
 */
#include "platform/appkit/WindowDrawing.h"

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSColor.h"

std::shared_ptr<ImageGraphicsContext> WindowDrawing::image(const NSWindow& window, double scale) {
    auto context = ImageGraphicsContext::create(window.frame().size, scale);
    draw(window, context, {{0, 0}, window.frame().size});
    return context;
}

std::shared_ptr<ImageGraphicsContext> WindowDrawing::image(long windowNumber, double scale) {
    for (const auto& window : NSWindow::allWindows())
        if (window->windowNumber() == windowNumber) return image(*window, scale);
    return nullptr;
}

bool WindowDrawing::writePNG(const NSWindow& window, const std::string& path, double scale) {
    return image(window, scale)->writePNG(path);
}

void WindowDrawing::draw(const NSWindow& window, const std::shared_ptr<NSGraphicsContext>& context, NSRect dirty) {
    // A fully transparent background is skipped. The scope makes the context current for the fill
    // alone; the views get it as an argument.
    if (const auto& background = window.backgroundColor(); background && background->alphaComponent() > 0) {
        NSGraphicsContext::CurrentScope scope(context);
        background->drawSwatchInRect(dirty);
    }
    if (NSView* content = window.contentView()) content->displayRectIgnoringOpacity(dirty, context.get());
}

NSRect WindowDrawing::dirtyRect(const NSWindow& window) {
    // The union with an empty rectangle is the other one, so the first marked view sets the area.
    NSRect dirty{};
    auto visit = [&](auto& self, const NSView& view) -> void {
        // A hidden view ends the descent, so marks in its subtree add nothing.
        if (view.isHidden()) return;
        if (view.needsDisplay()) {
            dirty = NSUnionRect(dirty, view.convertRectToView(view.bounds(), nullptr));
            return;  // its subviews are drawn with it
        }
        for (const auto& subview : view.subviews()) self(self, *subview);
    };
    if (NSView* content = window.contentView()) visit(visit, *content);
    return dirty;
}
