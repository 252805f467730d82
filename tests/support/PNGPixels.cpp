/*
 * Draws a decoded image at its own size into a new context, whose pixels can then be read.
 */
#include "tests/support/PNGPixels.h"

#include "platform/appkit/graphics/NSImage.h"

std::shared_ptr<ImageGraphicsContext> pixelsOfPNG(const std::string& path) {
    auto image = NSImage::imageWithContentsOfFile(path);
    if (!image) return nullptr;
    auto context = ImageGraphicsContext::create(image->size());
    // drawInRect draws into the current context.
    NSGraphicsContext::CurrentScope scope(context);
    image->drawInRect({{0, 0}, image->size()});
    return context;
}
