#pragma once
// A context that draws pixels: a cairo ARGB32 image surface of a size in points at a scale
// (1x, 2x), starting fully transparent. It writes PNG files or bytes and reads pixels back.
// A zero-size context has no pixels: drawing into it does nothing and it writes no PNG.
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/appkit/graphics/PixelRows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class ImageGraphicsContext : public NSGraphicsContext {
public:
    // Sizes that are negative or not finite count as zero; the scale must be positive and finite
    // (else 1). The pixel size is the size times the scale, rounded up, at most 16384 a side.
    static std::shared_ptr<ImageGraphicsContext> create(NSSize size, double scale = 1);
    // Lets go of the pixels kept for drawing the same shapes again (this thread's layers and shape
    // masks, the faces that views keep), and gives the heap's free pages back to the system: for
    // a process whose windows have stopped changing. The next drawing makes them again.
    static void releaseKeptPixels();
    ~ImageGraphicsContext() override;

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // Colour components as stored, not premultiplied, 0...255.
    struct Pixel {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        bool operator==(const Pixel&) const = default;
    };
    // The pixel at (x, y), counted from the top-left pixel as in the PNG; transparent outside.
    Pixel pixel(int x, int y) const;
    // The pixel under a point in context coordinates (origin bottom-left, in points).
    Pixel pixelAtPoint(NSPoint p) const;

    // PNG of the pixels; false / empty for a zero-size context or a write error.
    bool writePNG(const std::string& path) const;
    std::vector<uint8_t> pngData() const;
    // The pixels as an image at this context's scale (a copy).
    std::shared_ptr<NSImage> makeImage() const;

    // Makes the rectangle (context coordinates, widened to whole pixels) fully transparent again.
    void clearRect(NSRect rect);
    // The pixels, for a window server that shows them; valid while the context lives and does not
    // draw.
    PixelRows pixelRows() const;

    ImageGraphicsContext(NSSize size, double scale, int pixelWidth, int pixelHeight);

protected:
    void deviceFill(const PathGeometry& userPath, const NSColor& color, NSCompositingOperation op) override;
    void deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) override;
    void deviceClip(const PathGeometry& userPath) override;
    void deviceGradient(const NSGradient& gradient, const PathGeometry& userArea, NSRect gradientRect,
                        double angle) override;
    void deviceImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                     double fraction) override;
    void deviceText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip) override;
    // Layers come from LayerCache (or the owner's KeptLayer) where the transform only moves and
    // flips and no clip cuts into the box; the pixels are placed at whole pixels, so they are
    // those a direct drawing makes.
    bool deviceLayer(const std::string& key, KeptLayer* kept, NSRect box, const std::function<void()>& draw) override;

private:
    // Sets cairo's source for a fill; false when there is nothing to draw with.
    using SourceSetter = std::function<bool()>;

    bool ready() const;
    void useContextSpace() const;
    bool useUserSpace() const;
    // The clip paths that cut into a drawing with these bounds (context coordinates).
    std::vector<const PathGeometry*> clipPathsCutting(NSRect bounds) const;
    void applyClip(const std::vector<const PathGeometry*>& clip) const;
    // Fills a shape given in context coordinates under the current clip, or with `ringWidth`
    // above zero the ring that stroking the shape (a rectangle) with that width covers.
    void fillShape(PathGeometry shape, const SourceSetter& setSource, NSCompositingOperation op, double alpha = 1,
                   double ringWidth = 0);
    bool paintThroughMask(const PathGeometry& shape, double ringWidth, const SourceSetter& setSource);
    bool setSourceColor(const NSColor& color) const;
    bool setSourceGradient(const NSGradient& gradient, NSRect gradientRect, double angle, NSRect box) const;

    int pixelWidth_, pixelHeight_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};
