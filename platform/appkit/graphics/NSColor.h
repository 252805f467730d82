#pragma once
// An immutable colour: red, green, blue and alpha (white colours carry the same grey in all three),
// or a pattern that tiles an image. Setting a colour makes it the fill and/or stroke colour of the
// current graphics context.
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>

class NSImage;

class NSColor : public NSObject {
public:
    enum class ColorSpace { CalibratedRGB, DeviceRGB, CalibratedWhite, DeviceWhite, Pattern };

    // Components are clamped to 0...1 (NaN reads as 0); colour spaces are kept for inspection
    // only, drawing treats calibrated and device colours alike.
    static std::shared_ptr<NSColor> colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static std::shared_ptr<NSColor> colorWithDeviceRed(double red, double green, double blue, double alpha);
    static std::shared_ptr<NSColor> colorWithCalibratedWhite(double white, double alpha);
    static std::shared_ptr<NSColor> colorWithDeviceWhite(double white, double alpha);
    // A pattern colour tiles the image over what it fills; a null image gives clearColor().
    static std::shared_ptr<NSColor> colorWithPatternImage(std::shared_ptr<NSImage> image);

    static std::shared_ptr<NSColor> clearColor();      // white 0, alpha 0
    static std::shared_ptr<NSColor> blackColor();      // white 0
    static std::shared_ptr<NSColor> whiteColor();      // white 1
    static std::shared_ptr<NSColor> darkGrayColor();   // white 1/3
    static std::shared_ptr<NSColor> grayColor();       // white 1/2
    static std::shared_ptr<NSColor> lightGrayColor();  // white 2/3

    ColorSpace colorSpace() const { return space_; }
    double redComponent() const { return red_; }
    double greenComponent() const { return green_; }
    double blueComponent() const { return blue_; }
    double whiteComponent() const;  // the average of red, green and blue for RGB colours
    double alphaComponent() const { return alpha_; }
    void getRed(double* red, double* green, double* blue, double* alpha) const;
    // The tiled image of a pattern colour, else nullptr.
    const std::shared_ptr<NSImage>& patternImage() const { return patternImage_; }

    std::shared_ptr<NSColor> colorWithAlphaComponent(double alpha) const;

    // Makes this the current context's fill and stroke colour (set), or one of them.
    void set() const;
    void setFill() const;
    void setStroke() const;
    // Paints the rectangle with this colour (tiling a pattern), compositing source-over.
    void drawSwatchInRect(NSRect rect) const;

    // Same colour space and components (and the same pattern image).
    bool isEqual(const NSColor& other) const;

    NSColor(ColorSpace space, double red, double green, double blue, double alpha,
            std::shared_ptr<NSImage> pattern = nullptr);

private:
    ColorSpace space_;
    double red_, green_, blue_, alpha_;
    std::shared_ptr<NSImage> patternImage_;
};
