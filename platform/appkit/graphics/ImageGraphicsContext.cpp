#include "platform/appkit/graphics/ImageGraphicsContext.h"

#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int kMaxPixels = 16384;

cairo_operator_t cairoOperator(NSCompositingOperation op) {
    switch (op) {
    case NSCompositeClear: return CAIRO_OPERATOR_CLEAR;
    case NSCompositeCopy: return CAIRO_OPERATOR_SOURCE;
    case NSCompositeSourceIn: return CAIRO_OPERATOR_IN;
    case NSCompositeSourceOut: return CAIRO_OPERATOR_OUT;
    case NSCompositeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case NSCompositeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case NSCompositeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case NSCompositeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case NSCompositeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case NSCompositeXOR: return CAIRO_OPERATOR_XOR;
    case NSCompositePlusDarker: return CAIRO_OPERATOR_MULTIPLY;
    case NSCompositePlusLighter: return CAIRO_OPERATOR_ADD;
    default: return CAIRO_OPERATOR_OVER;
    }
}

int pixelsFor(double points, double scale) {
    if (!std::isfinite(points) || points <= 0) return 0;
    return int(std::min(std::ceil(points * scale - 1e-9), double(kMaxPixels)));
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                        data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Keeps a cairo save/restore pair balanced across early returns.
class CairoSaved {
public:
    explicit CairoSaved(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
    ~CairoSaved() { cairo_restore(cr_); }
    CairoSaved(const CairoSaved&) = delete;
    CairoSaved& operator=(const CairoSaved&) = delete;

private:
    cairo_t* cr_;
};
}  // namespace

std::shared_ptr<ImageGraphicsContext> ImageGraphicsContext::create(NSSize size, double scale) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    return std::make_shared<ImageGraphicsContext>(size, scale, pixelsFor(size.width, scale),
                                                  pixelsFor(size.height, scale));
}

ImageGraphicsContext::ImageGraphicsContext(NSSize size, double scale, int pixelWidth, int pixelHeight)
    : NSGraphicsContext(size, scale), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cr_ = cairo_create(surface_);
}

ImageGraphicsContext::~ImageGraphicsContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

bool ImageGraphicsContext::ready() const {
    return pixelWidth_ > 0 && pixelHeight_ > 0 && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

// Context points (origin bottom-left, y up) to pixels (origin top-left, y down), after the
// context's transform. False when the transform cannot be drawn with (degenerate or not finite):
// handing that to cairo would put it into a permanent error state.
bool ImageGraphicsContext::applyTransform() const {
    const NSAffineTransform& t = transform();
    cairo_matrix_t user, base, full;
    cairo_matrix_init(&user, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
    double s = backingScaleFactor();
    cairo_matrix_init(&base, s, 0, 0, -s, 0, pixelHeight_);
    cairo_matrix_multiply(&full, &user, &base);
    cairo_matrix_t check = full;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return false;
    cairo_set_matrix(cr_, &full);
    return true;
}

void ImageGraphicsContext::appendPath(const PathGeometry& userPath) const {
    cairo_new_path(cr_);
    for (const PathElement& e : userPath.elements) {
        switch (e.type) {
        case PathElement::Type::MoveTo: cairo_move_to(cr_, e.points[0].x, e.points[0].y); break;
        case PathElement::Type::LineTo: cairo_line_to(cr_, e.points[0].x, e.points[0].y); break;
        case PathElement::Type::CurveTo:
            cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case PathElement::Type::ClosePath: cairo_close_path(cr_); break;
        }
    }
}

// A pattern colour tiles its image from the context's origin, whatever the transform, so
// neighbouring views painted with the same pattern line up.
bool ImageGraphicsContext::setSourceColor(const NSColor& color) const {
    if (!color.patternImage()) {
        cairo_set_source_rgba(cr_, color.redComponent(), color.greenComponent(), color.blueComponent(),
                              color.alphaComponent());
        return true;
    }
    const NSImage& image = *color.patternImage();
    const NSImage::Representation* rep = image.bestRepresentationForScale(backingScaleFactor());
    if (!rep || NSIsEmptyRect({{0, 0}, image.size()})) return false;
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    double s = backingScaleFactor();
    cairo_matrix_t base;
    cairo_matrix_init(&base, s, 0, 0, -s, 0, pixelHeight_);
    cairo_set_matrix(cr_, &base);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(rep->surface.get());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Context points to the bitmap's pixels, its top row at the top of each tile.
    double sx = rep->pixelWidth() / image.size().width, sy = rep->pixelHeight() / image.size().height;
    cairo_matrix_t toPattern;
    cairo_matrix_init(&toPattern, sx, 0, 0, -sy, 0, rep->pixelHeight());
    cairo_pattern_set_matrix(pattern, &toPattern);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_set_matrix(cr_, &saved);
    return true;
}

void ImageGraphicsContext::deviceFill(const PathGeometry& userPath, const NSColor& color, NSCompositingOperation op) {
    if (!ready() || isClippedAway(userPath.bounds())) return;
    CairoSaved saved(cr_);
    if (!applyTransform()) return;
    appendPath(userPath);
    if (!setSourceColor(color)) return;
    cairo_set_operator(cr_, cairoOperator(op));
    if (op == NSCompositeSourceOver) {
        cairo_fill(cr_);
    } else {
        // Every operation stays inside the shape, also those that cairo would apply beyond it.
        cairo_clip(cr_);
        cairo_paint(cr_);
    }
}

void ImageGraphicsContext::deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) {
    NSRect reach = NSInsetRect(userPath.bounds(), -lineWidth / 2 - 1, -lineWidth / 2 - 1);
    if (!ready() || isClippedAway(reach)) return;
    CairoSaved saved(cr_);
    if (!applyTransform()) return;
    if (lineWidth <= 0) {  // the thinnest line the device can show
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr_, &dx, &dy);
        lineWidth = std::hypot(dx, dy);
    }
    appendPath(userPath);
    if (!setSourceColor(color)) return;
    cairo_set_line_width(cr_, lineWidth);
    cairo_stroke(cr_);
}

void ImageGraphicsContext::deviceClip(const PathGeometry& userPath) {
    if (!ready()) return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    if (applyTransform())
        appendPath(userPath);
    else
        cairo_new_path(cr_);  // a degenerate space clips everything away
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &saved);
}

void ImageGraphicsContext::deviceGradient(const NSGradient& gradient, const PathGeometry& userArea,
                                          NSRect gradientRect, double angle) {
    if (!ready() || isClippedAway(userArea.bounds())) return;
    CairoSaved saved(cr_);
    if (!applyTransform()) return;
    appendPath(userArea);
    cairo_clip(cr_);
    // The gradient line runs through the rectangle's centre at the angle, just long enough that
    // the first and last colours reach the farthest corners.
    double radians = angle * std::numbers::pi / 180.0;
    double dx = std::cos(radians), dy = std::sin(radians);
    double half = (std::abs(gradientRect.size.width * dx) + std::abs(gradientRect.size.height * dy)) / 2;
    double cx = NSMidX(gradientRect), cy = NSMidY(gradientRect);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half);
    for (const GradientStop& stop : gradient.stops()) {
        const NSColor& c = *stop.color;
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, c.redComponent(), c.greenComponent(),
                                          c.blueComponent(), c.alphaComponent());
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_paint(cr_);
}

void ImageGraphicsContext::deviceImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                                       double fraction) {
    const NSImage::Representation* rep = image.bestRepresentationForScale(backingScaleFactor());
    NSSize size = image.size();
    if (!ready() || !rep || NSIsEmptyRect({{0, 0}, size}) || isClippedAway(rect)) return;
    if (fraction <= 0 && op == NSCompositeSourceOver) return;
    CairoSaved saved(cr_);
    if (!applyTransform()) return;
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr_);
    // Into a space whose origin is the top-left of fromRect in the image, y down, in image points.
    double sx = rect.size.width / fromRect.size.width, sy = rect.size.height / fromRect.size.height;
    if (isFlipped()) {
        cairo_translate(cr_, rect.origin.x, rect.origin.y);
        cairo_scale(cr_, sx, sy);
    } else {
        cairo_translate(cr_, rect.origin.x, NSMaxY(rect));
        cairo_scale(cr_, sx, -sy);
    }
    // Only the pixels inside fromRect are sampled, edges padded, so neither the rest of the
    // image nor transparency bleeds into a scaled drawing.
    double pixelsX = rep->pixelWidth() / size.width, pixelsY = rep->pixelHeight() / size.height;
    double left = fromRect.origin.x * pixelsX, top = (size.height - NSMaxY(fromRect)) * pixelsY;
    double x0 = std::max(0.0, std::floor(left)), y0 = std::max(0.0, std::floor(top));
    double x1 = std::min(double(rep->pixelWidth()), std::ceil(left + fromRect.size.width * pixelsX));
    double y1 = std::min(double(rep->pixelHeight()), std::ceil(top + fromRect.size.height * pixelsY));
    if (x1 <= x0 || y1 <= y0) return;
    cairo_scale(cr_, 1 / pixelsX, 1 / pixelsY);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(rep->surface.get(), x0, y0, x1 - x0, y1 - y0);
    cairo_set_source_surface(cr_, part, x0 - left, y0 - top);
    cairo_surface_destroy(part);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr_, cairoOperator(op));
    cairo_paint_with_alpha(cr_, fraction);
}

void ImageGraphicsContext::deviceText(const TextLayout& layout, NSRect rect, bool clip) {
    // Unclipped glyphs may overhang their rectangle a little (italics, accents).
    double overhang = clip ? 0 : layout.size().height;
    if (!ready() || isClippedAway(NSInsetRect(rect, -overhang, -overhang))) return;
    CairoSaved saved(cr_);
    if (!applyTransform()) return;
    if (clip) {
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr_);
    }
    if (isFlipped()) {
        cairo_translate(cr_, rect.origin.x + layout.offsetX(), rect.origin.y);
    } else {
        cairo_translate(cr_, rect.origin.x + layout.offsetX(), NSMaxY(rect));
        cairo_scale(cr_, 1, -1);
    }
    cairo_move_to(cr_, 0, 0);
    pango_cairo_show_layout(cr_, layout.pangoLayout());
}

void ImageGraphicsContext::deviceSave() {
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) cairo_save(cr_);
}

void ImageGraphicsContext::deviceRestore() {
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) cairo_restore(cr_);
}

ImageGraphicsContext::Pixel ImageGraphicsContext::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return {};
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + size_t(y) * cairo_image_surface_get_stride(surface_);
    uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
    uint32_t a = argb >> 24;
    auto unpremultiply = [a](uint32_t c) { return uint8_t(a == 0 ? 0 : (c * 255 + a / 2) / a); };
    return {unpremultiply((argb >> 16) & 0xFF), unpremultiply((argb >> 8) & 0xFF), unpremultiply(argb & 0xFF),
            uint8_t(a)};
}

ImageGraphicsContext::Pixel ImageGraphicsContext::pixelAtPoint(NSPoint p) const {
    double s = backingScaleFactor();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    return pixel(int(std::floor(p.x * s)), int(std::floor(pixelHeight_ - p.y * s)));
}

bool ImageGraphicsContext::writePNG(const std::string& path) const {
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0) return false;
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> ImageGraphicsContext::pngData() const {
    std::vector<uint8_t> bytes;
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0) return bytes;
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png_stream(surface_, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
    return bytes;
}

std::shared_ptr<NSImage> ImageGraphicsContext::makeImage() const {
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0) return nullptr;
    cairo_surface_flush(surface_);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return NSImage::imageWithRepresentation({{copy, cairo_surface_destroy}, backingScaleFactor()});
}
