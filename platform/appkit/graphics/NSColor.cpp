/*
 * Makes immutable colour values and passes them to the current graphics context as its fill or
 * stroke colour. The factories end in the one constructor, which brings the components into range,
 * so the accessors and comparisons work on clean numbers. Grey colours go through a helper that
 * stores the same value in red, green and blue. Changing the alpha makes a new object, which is
 * what lets the named colours be shared between callers.
 */
#include "platform/appkit/graphics/NSColor.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {
// Infinities become 0 like NaN, not the nearest end of the range: 1.5 gives 1, but positive
// infinity gives 0.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

std::shared_ptr<NSColor> white(NSColor::ColorSpace space, double w, double a) {
    return std::make_shared<NSColor>(space, w, w, w, a);
}

// The named colours are made once; colours never change, so sharing them is safe.
std::shared_ptr<NSColor> named(double w, double a = 1.0) { return white(NSColor::ColorSpace::CalibratedWhite, w, a); }
}  // namespace

NSColor::NSColor(ColorSpace space, double red, double green, double blue, double alpha,
                 std::shared_ptr<NSImage> pattern)
    : space_(space), red_(unit(red)), green_(unit(green)), blue_(unit(blue)), alpha_(unit(alpha)),
      patternImage_(std::move(pattern)) {}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedRed(double red, double green, double blue, double alpha) {
    return std::make_shared<NSColor>(ColorSpace::CalibratedRGB, red, green, blue, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithDeviceRed(double red, double green, double blue, double alpha) {
    return std::make_shared<NSColor>(ColorSpace::DeviceRGB, red, green, blue, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedWhite(double w, double alpha) {
    return white(ColorSpace::CalibratedWhite, w, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithDeviceWhite(double w, double alpha) {
    return white(ColorSpace::DeviceWhite, w, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithPatternImage(std::shared_ptr<NSImage> image) {
    if (!image) return clearColor();
    // The components are only placeholders, black at full alpha; the image carries the pattern.
    return std::make_shared<NSColor>(ColorSpace::Pattern, 0, 0, 0, 1, std::move(image));
}

std::shared_ptr<NSColor> NSColor::clearColor() {
    // The pointer is allocated on first use and deliberately not deleted, so the colour is still
    // there for code that runs while other statics are destroyed at exit. Initialising a local
    // static is thread-safe.
    static auto* color = new std::shared_ptr<NSColor>(named(0, 0));
    return *color;
}
std::shared_ptr<NSColor> NSColor::blackColor() {
    static auto* color = new std::shared_ptr<NSColor>(named(0));
    return *color;
}
std::shared_ptr<NSColor> NSColor::whiteColor() {
    static auto* color = new std::shared_ptr<NSColor>(named(1));
    return *color;
}
std::shared_ptr<NSColor> NSColor::darkGrayColor() {
    static auto* color = new std::shared_ptr<NSColor>(named(1.0 / 3.0));
    return *color;
}
std::shared_ptr<NSColor> NSColor::grayColor() {
    static auto* color = new std::shared_ptr<NSColor>(named(0.5));
    return *color;
}
std::shared_ptr<NSColor> NSColor::lightGrayColor() {
    static auto* color = new std::shared_ptr<NSColor>(named(2.0 / 3.0));
    return *color;
}

// Pure red (1, 0, 0) gives 1/3; this is a plain average, not a perceived brightness.
double NSColor::whiteComponent() const { return (red_ + green_ + blue_) / 3.0; }

// A caller passes null for each component it does not want.
void NSColor::getRed(double* red, double* green, double* blue, double* alpha) const {
    if (red) *red = red_;
    if (green) *green = green_;
    if (blue) *blue = blue_;
    if (alpha) *alpha = alpha_;
}

// The colour space and pattern image carry over, and the new alpha replaces the old one instead of
// multiplying it: 0.5 on a colour with alpha 0.5 gives 0.5.
std::shared_ptr<NSColor> NSColor::colorWithAlphaComponent(double alpha) const {
    return std::make_shared<NSColor>(space_, red_, green_, blue_, alpha, patternImage_);
}

void NSColor::set() const {
    setFill();
    setStroke();
}

// The context stores a shared pointer to a non-const colour, hence the cast.
void NSColor::setFill() const {
    if (auto* context = NSGraphicsContext::currentContext())
        context->setFillColor(std::const_pointer_cast<NSColor>(sharedFrom(this)));
}

void NSColor::setStroke() const {
    if (auto* context = NSGraphicsContext::currentContext())
        context->setStrokeColor(std::const_pointer_cast<NSColor>(sharedFrom(this)));
}

// The colour goes straight to fillPath, so the context's own fill colour stays as it was.
void NSColor::drawSwatchInRect(NSRect rect) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context) return;
    context->fillPath(*NSBezierPath::bezierPathWithRect(rect), *this, NSCompositeSourceOver);
}

// Components are compared exactly and pattern images by pointer. Black in calibrated white and
// black in device white are unequal because their spaces differ, although they draw alike.
bool NSColor::isEqual(const NSColor& other) const {
    return space_ == other.space_ && red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
           alpha_ == other.alpha_ && patternImage_ == other.patternImage_;
}
