#include "platform/appkit/graphics/ImageGraphicsContext.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/GradientCache.h"
#include "platform/appkit/graphics/KeptLayer.h"
#include "platform/appkit/graphics/LayerCache.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/ShapeMaskCache.h"
#include "platform/appkit/graphics/TextLayout.h"

#include <cairo.h>
#include "platform/appkit/graphics/TextEngine.h"

#include <malloc.h>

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

bool contains(const NSRect& outer, const NSRect& inner) {
    return NSMinX(outer) <= NSMinX(inner) && NSMinY(outer) <= NSMinY(inner) && NSMaxX(outer) >= NSMaxX(inner) &&
           NSMaxY(outer) >= NSMaxY(inner);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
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

void ImageGraphicsContext::releaseKeptPixels() {
    KeptLayer::forgetAll();
    LayerCache::clear();
    ShapeMaskCache::clear();
    malloc_trim(0);
}

ImageGraphicsContext::~ImageGraphicsContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void ImageGraphicsContext::clearRect(NSRect rect) {
    if (!ready()) return;
    double s = backingScaleFactor();
    double left = std::floor(rect.origin.x * s), right = std::ceil((rect.origin.x + rect.size.width) * s);
    double top = std::floor(pixelHeight_ - (rect.origin.y + rect.size.height) * s);
    double bottom = std::ceil(pixelHeight_ - rect.origin.y * s);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

bool ImageGraphicsContext::ready() const {
    return pixelWidth_ > 0 && pixelHeight_ > 0 && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

// Context points (origin bottom-left, y up) onto pixels (origin top-left, y down).
void ImageGraphicsContext::useContextSpace() const {
    double s = backingScaleFactor();
    cairo_matrix_t base;
    cairo_matrix_init(&base, s, 0, 0, -s, 0, pixelHeight_);
    cairo_set_matrix(cr_, &base);
}

// The user space of the drawing: the context's transform, then context space. False when the
// transform cannot be drawn with (degenerate or not finite): handing that to cairo would put it
// into a permanent error state.
bool ImageGraphicsContext::useUserSpace() const {
    const NSAffineTransform& t = transform();
    double s = backingScaleFactor();
    cairo_matrix_t user, base, full;
    cairo_matrix_init(&user, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
    cairo_matrix_init(&base, s, 0, 0, -s, 0, pixelHeight_);
    cairo_matrix_multiply(&full, &user, &base);
    cairo_matrix_t check = full;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return false;
    cairo_set_matrix(cr_, &full);
    return true;
}

// The clip is kept in the graphics state and applied to each drawing on its own, leaving out
// rectangles that hold the whole drawing (a view clipped to its bounds, mostly): cairo's clip
// to a curved path is far dearer than the fill itself.
std::vector<const PathGeometry*> ImageGraphicsContext::clipPathsCutting(NSRect bounds) const {
    std::vector<const PathGeometry*> cutting;
    for (const PathGeometry& clip : state().clip)
        if (!(clip.shape == PathGeometry::Shape::Rect && contains(clip.rect, bounds))) cutting.push_back(&clip);
    return cutting;
}

void ImageGraphicsContext::applyClip(const std::vector<const PathGeometry*>& clip) const {
    if (clip.empty()) return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    useContextSpace();
    for (const PathGeometry* path : clip) {
        appendCairoPath(cr_, *path);
        cairo_clip(cr_);
    }
    cairo_set_matrix(cr_, &saved);
}

void ImageGraphicsContext::fillShape(PathGeometry shape, const SourceSetter& setSource, NSCompositingOperation op,
                                     double alpha, double ringWidth) {
    std::optional<PathGeometry> ring = ringWidth > 0 ? shape.strokeArea(ringWidth) : std::nullopt;
    if (ringWidth > 0 && !ring) return;
    NSRect bounds = (ring ? *ring : shape).bounds();
    if (!ready() || isClippedAway(bounds)) return;
    auto clip = clipPathsCutting(bounds);
    // A rectangle painted over one clip path only shows where that path is: fill the path.
    if (clip.size() == 1 && !ring && shape.shape == PathGeometry::Shape::Rect &&
        contains(shape.rect, clip[0]->bounds())) {
        shape = *clip[0];
        clip.clear();
    }
    CairoSaved saved(cr_);
    if (clip.empty() && op == NSCompositeSourceOver && alpha >= 1 && paintThroughMask(shape, ringWidth, setSource))
        return;
    applyClip(clip);
    useContextSpace();
    appendCairoPath(cr_, ring ? *ring : shape);
    if (ring) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    if (!setSource()) return;
    cairo_set_operator(cr_, cairoOperator(op));
    if (op == NSCompositeSourceOver && alpha >= 1) {
        cairo_fill(cr_);
    } else {
        // Every operation stays inside the shape, also those that cairo would apply beyond it.
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, alpha);
    }
}

// Rounded rectangles, ovals and the edge lines of rectangles come from the mask cache, placed
// at whole pixels so that the same key shape anywhere in a window finds the same mask.
bool ImageGraphicsContext::paintThroughMask(const PathGeometry& shape, double ringWidth,
                                            const SourceSetter& setSource) {
    bool curved = shape.shape == PathGeometry::Shape::RoundedRect || shape.shape == PathGeometry::Shape::Oval;
    if (!(curved || (ringWidth > 0 && shape.shape == PathGeometry::Shape::Rect))) return false;
    double s = backingScaleFactor(), reach = ringWidth * s / 2;
    double left = NSMinX(shape.rect) * s, top = pixelHeight_ - NSMaxY(shape.rect) * s;
    double originX = std::floor(left - reach), originY = std::floor(top - reach);
    double rx = shape.shape == PathGeometry::Shape::Oval ? NSWidth(shape.rect) / 2 : shape.xRadius;
    double ry = shape.shape == PathGeometry::Shape::Oval ? NSHeight(shape.rect) / 2 : shape.yRadius;
    ShapeMaskCache::Key key{left - originX,  top - originY, NSWidth(shape.rect) * s, NSHeight(shape.rect) * s,
                            rx * s,          ry * s,        ringWidth * s};
    auto mask = ShapeMaskCache::mask(key);
    if (!mask || !setSource()) return false;
    cairo_identity_matrix(cr_);
    cairo_mask_surface(cr_, mask.get(), originX, originY);
    return true;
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
    cairo_surface_t* tile = rep ? rep->tileSurface() : nullptr;
    if (!tile || NSIsEmptyRect({{0, 0}, image.size()})) return false;
    useContextSpace();
    // The tile is whole copies of the bitmap side by side, so it repeats as the bitmap does.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Context points to the bitmap's pixels, its top row at the top of each tile.
    double sx = rep->pixelWidth() / image.size().width, sy = rep->pixelHeight() / image.size().height;
    cairo_matrix_t toPattern;
    cairo_matrix_init(&toPattern, sx, 0, 0, -sy, 0, rep->pixelHeight());
    cairo_pattern_set_matrix(pattern, &toPattern);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

// The gradient line runs through the rectangle's centre at the angle, just long enough that the
// first and last colours reach the farthest corners. `box` is what will be filled, in context
// coordinates; gradients that fit a small box come from the cache.
bool ImageGraphicsContext::setSourceGradient(const NSGradient& gradient, NSRect gradientRect, double angle,
                                             NSRect box) const {
    double radians = angle * std::numbers::pi / 180.0;
    double dx = std::cos(radians), dy = std::sin(radians);
    double half = (std::abs(gradientRect.size.width * dx) + std::abs(gradientRect.size.height * dy)) / 2;
    NSPoint start = transform().transformPoint({NSMidX(gradientRect) - dx * half, NSMidY(gradientRect) - dy * half});
    NSPoint end = transform().transformPoint({NSMidX(gradientRect) + dx * half, NSMidY(gradientRect) + dy * half});

    // In pixels: the box's whole pixels, and the gradient line relative to its top-left one.
    double s = backingScaleFactor();
    double left = std::floor(std::max(0.0, NSMinX(box) * s)), top = std::floor(std::max(0.0, pixelHeight_ - NSMaxY(box) * s));
    double right = std::ceil(std::min(double(pixelWidth_), NSMaxX(box) * s));
    double bottom = std::ceil(std::min(double(pixelHeight_), pixelHeight_ - NSMinY(box) * s));
    auto key = GradientCache::keyFor(gradient, start.x * s - left, pixelHeight_ - start.y * s - top, end.x * s - left,
                                     pixelHeight_ - end.y * s - top, int(right - left), int(bottom - top));
    if (auto bitmap = GradientCache::bitmap(key)) {
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, bitmap.get(), left, top);
        useContextSpace();
        return true;
    }
    useContextSpace();
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const GradientStop& stop : gradient.stops()) {
        const NSColor& c = *stop.color;
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, c.redComponent(), c.greenComponent(),
                                          c.blueComponent(), c.alphaComponent());
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

void ImageGraphicsContext::deviceFill(const PathGeometry& userPath, const NSColor& color, NSCompositingOperation op) {
    fillShape(userPath.transformed(transform()), [&] { return setSourceColor(color); }, op);
}

void ImageGraphicsContext::deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) {
    // Under a uniform scale a rectangle's stroke is the ring around it, filled: far cheaper.
    const NSAffineTransform& t = transform();
    double scale = std::hypot(t.m11, t.m12);
    if (t.preservesRectangles() && scale == std::hypot(t.m21, t.m22) && userPath.strokeArea(lineWidth)) {
        fillShape(userPath.transformed(t), [&] { return setSourceColor(color); }, NSCompositeSourceOver, 1,
                  lineWidth * scale);
        return;
    }
    NSRect reach = t.transformRect(NSInsetRect(userPath.bounds(), -lineWidth / 2 - 1, -lineWidth / 2 - 1));
    if (!ready() || isClippedAway(reach)) return;
    CairoSaved saved(cr_);
    applyClip(clipPathsCutting(reach));
    if (!useUserSpace()) return;
    if (lineWidth <= 0) {  // the thinnest line the device can show
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr_, &dx, &dy);
        lineWidth = std::hypot(dx, dy);
    }
    appendCairoPath(cr_, userPath);
    if (!setSourceColor(color)) return;
    useUserSpace();
    cairo_set_line_width(cr_, lineWidth);
    cairo_stroke(cr_);
}

void ImageGraphicsContext::deviceClip(const PathGeometry&) {
    // Kept in the graphics state; each drawing applies the clip it needs (see clipPathsCutting).
}

void ImageGraphicsContext::deviceGradient(const NSGradient& gradient, const PathGeometry& userArea,
                                          NSRect gradientRect, double angle) {
    PathGeometry area = userArea.transformed(transform());
    NSRect box = NSIntersectionRect(area.bounds(), clipBounds());
    fillShape(std::move(area), [&] { return setSourceGradient(gradient, gradientRect, angle, box); },
              NSCompositeSourceOver);
}

void ImageGraphicsContext::deviceImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                                       double fraction) {
    const NSImage::Representation* rep = image.bestRepresentationForScale(backingScaleFactor());
    NSSize size = image.size();
    if (!rep || NSIsEmptyRect({{0, 0}, size}) || (fraction <= 0 && op == NSCompositeSourceOver) || !rep->surface())
        return;
    // Only the pixels inside fromRect are sampled, edges padded, so neither the rest of the
    // image nor transparency bleeds into a scaled drawing.
    double pixelsX = rep->pixelWidth() / size.width, pixelsY = rep->pixelHeight() / size.height;
    double left = fromRect.origin.x * pixelsX, top = (size.height - NSMaxY(fromRect)) * pixelsY;
    double x0 = std::max(0.0, std::floor(left)), y0 = std::max(0.0, std::floor(top));
    double x1 = std::min(double(rep->pixelWidth()), std::ceil(left + fromRect.size.width * pixelsX));
    double y1 = std::min(double(rep->pixelHeight()), std::ceil(top + fromRect.size.height * pixelsY));
    if (x1 <= x0 || y1 <= y0) return;

    auto setSource = [&] {
        if (!useUserSpace()) return false;
        // From the top-left of fromRect in the image, y down, in the bitmap's pixels.
        double sx = rect.size.width / fromRect.size.width, sy = rect.size.height / fromRect.size.height;
        if (isFlipped()) {
            cairo_translate(cr_, rect.origin.x, rect.origin.y);
            cairo_scale(cr_, sx, sy);
        } else {
            cairo_translate(cr_, rect.origin.x, NSMaxY(rect));
            cairo_scale(cr_, sx, -sy);
        }
        cairo_scale(cr_, 1 / pixelsX, 1 / pixelsY);
        cairo_surface_t* part = cairo_surface_create_for_rectangle(rep->surface(), x0, y0, x1 - x0, y1 - y0);
        cairo_set_source_surface(cr_, part, x0 - left, y0 - top);
        cairo_surface_destroy(part);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        useContextSpace();
        return true;
    };
    if (!useUserSpace()) return;
    fillShape(PathGeometry::rectangle(rect).transformed(transform()), setSource, op, fraction);
}

bool ImageGraphicsContext::deviceLayer(const std::string& name, KeptLayer* kept, NSRect box,
                                       const std::function<void()>& draw) {
    const NSAffineTransform& t = transform();
    if (t.m12 != 0 || t.m21 != 0 || std::fabs(t.m11) != 1 || std::fabs(t.m22) != 1) return false;
    NSRect bounds = t.transformRect(box);
    if (!ready()) return false;
    if (isClippedAway(bounds)) return true;
    if (!clipPathsCutting(bounds).empty()) return false;
    double s = backingScaleFactor();
    // Positions that differ only by rounding errors (keys of one width along a row) share a
    // phase: 1/65536 of a pixel is far below what the coverage of a pixel can tell.
    auto onGrid = [](double v) { return std::round(v * 65536) / 65536; };
    double x = NSMinX(bounds) * s, y = pixelHeight_ - NSMaxY(bounds) * s;
    double left = std::floor(onGrid(x)), top = std::floor(onGrid(y));
    LayerCache::Key key{name, NSWidth(box), NSHeight(box), t.m11, t.m22, s, isFlipped(), 0, 0,
                        onGrid(x) - left, onGrid(y) - top};
    key.pixelWidth = int(std::ceil(key.phaseX + NSWidth(bounds) * s));
    key.pixelHeight = int(std::ceil(key.phaseY + NSHeight(bounds) * s));
    auto make = [&]() -> std::shared_ptr<cairo_surface_t> {
        // The same drawing on a transparent image whose pixels lie where the box's do here: the
        // same user space, moved by whole pixels.
        auto layer = std::make_shared<ImageGraphicsContext>(NSSize{key.pixelWidth / s, key.pixelHeight / s}, s,
                                                            key.pixelWidth, key.pixelHeight);
        if (!layer->ready()) return nullptr;
        NSAffineTransform moved = t;
        moved.tX -= left / s;
        moved.tY += (key.pixelHeight - pixelHeight_ + top) / s;
        layer->setTransform(moved);
        layer->setFlipped(isFlipped());
        {
            CurrentScope scope(layer);
            draw();
        }
        cairo_surface_flush(layer->surface_);
        return std::shared_ptr<cairo_surface_t>(cairo_surface_reference(layer->surface_), cairo_surface_destroy);
    };
    auto pixels = kept ? kept->pixels(key, make) : LayerCache::layer(key, make);
    if (!pixels) return false;
    CairoSaved saved(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr_, pixels.get(), left, top);
    cairo_rectangle(cr_, left, top, key.pixelWidth, key.pixelHeight);
    cairo_fill(cr_);
    return true;
}

void ImageGraphicsContext::deviceText(const NSAttributedString&, const TextLayout& layout, NSRect rect, bool clip) {
    // Unclipped glyphs may overhang their rectangle a little (italics, accents).
    double overhang = clip ? 0 : layout.size().height;
    NSRect reach = transform().transformRect(NSInsetRect(rect, -overhang, -overhang));
    if (!ready() || isClippedAway(reach)) return;
    CairoSaved saved(cr_);
    applyClip(clipPathsCutting(reach));
    if (!useUserSpace()) return;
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
    textEngine().pango_cairo_show_layout(cr_, layout.pangoLayout());
}

PixelRows ImageGraphicsContext::pixelRows() const {
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0) return {};
    return pixelRowsOf(surface_);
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
    return NSImage::imageWithRepresentation({adoptSurface(copy), backingScaleFactor()});
}
