#pragma once
// A picture in points with one or two bitmaps behind it (1x and 2x); drawing picks the bitmap
// that suits the context's scale. Named images come from a bundle's Resources folder as
// "name.png" and "name@2x.png". Main thread (named images are cached there).
#include "platform/appkit/graphics/NSGraphics.h"
#include "platform/appkit/graphics/PixelRows.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSBundle;
typedef struct _cairo_surface cairo_surface_t;

class NSImage : public NSObject {
public:
    // One bitmap: a cairo ARGB32 image surface and the scale it was made for. One from a PNG file
    // is decoded the first time its pixels are asked for (drawing asks only for the scale it
    // draws at); copies share what was decoded.
    class Representation {
    public:
        Representation(std::shared_ptr<cairo_surface_t> surface, double scale);
        // The file's size from its header; nothing when it is no PNG file.
        static std::optional<Representation> ofPNGFile(const std::string& path, double scale);

        // nullptr only when a file that began as a PNG turned out damaged further in.
        cairo_surface_t* surface() const;
        // The bitmap's pixels, valid while it lives; none without an alpha channel (an opaque PNG).
        PixelRows pixelRows() const;
        // The bitmap repeated side by side to at least kMinimumTileWidth pixels (the bitmap
        // itself when it is that wide, or taller than that), made once: a pattern fill composites
        // one run per tile, and a run of a few pixels costs about what a run of hundreds does.
        // nullptr without pixels.
        cairo_surface_t* tileSurface() const;
        static constexpr int kMinimumTileWidth = 512;
        double scale = 1;
        int pixelWidth() const { return width_; }
        int pixelHeight() const { return height_; }

    private:
        struct Pixels;
        Representation(std::shared_ptr<Pixels> pixels, int width, int height, double scale);
        std::shared_ptr<Pixels> pixels_;
        int width_ = 0, height_ = 0;
    };

    // The image of that name in the main bundle's Resources (an extension ".png" may be given),
    // cached by name; nullptr when neither file exists or can be read as PNG.
    static std::shared_ptr<NSImage> imageNamed(std::string_view name);
    // The same lookup in another bundle (a pane's images come from the pane's bundle). Not cached.
    static std::shared_ptr<NSImage> imageForResource(std::string_view name, const NSBundle& bundle);
    // A PNG file or PNG bytes at 1x; nullptr when unreadable.
    static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
    static std::shared_ptr<NSImage> imageWithData(const std::vector<uint8_t>& pngData);
    // A bitmap of the image context's pixels at its scale.
    static std::shared_ptr<NSImage> imageWithRepresentation(Representation representation);

    explicit NSImage(std::vector<Representation> representations = {});

    const std::string& name() const { return name_; }
    // setName:: registers the image under the name, so imageNamed() finds it; false when another
    // image already holds the name. The image must be owned by a shared_ptr.
    bool setName(std::string_view name);
    // In points: the 1x bitmap's pixel size, else the best bitmap's pixel size over its scale;
    // setSize() overrides it (the bitmaps are scaled to fit when drawn).
    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    bool isValid() const { return !representations_.empty(); }
    const std::vector<Representation>& representations() const { return representations_; }
    // The bitmap that drawing at this scale uses: the smallest at least as fine, else the finest.
    const Representation* bestRepresentationForScale(double scale) const;

    // Draws the part `fromRect` of the image (NSZeroRect: all of it, in the image's points) into
    // `rect` of the current context, upright also in flipped contexts, with the operation and
    // the opacity `fraction` (0...1). Empty rectangles draw nothing.
    void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation, double fraction) const;
    void drawInRect(NSRect rect) const;
    void drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation operation, double fraction) const;

private:

    std::string name_;
    NSSize size_{};
    std::vector<Representation> representations_;
};
