/*
 * Reads PNG pictures from bundles, files and memory, keeps a bitmap for each scale, and passes
 * drawing on to the current graphics context. For bundle images only the PNG header is read at
 * first; the pixels are decoded when surface() or tileSurface() first asks, under a mutex that
 * copies of a representation share. Images made from a single file or from bytes are decoded at
 * once. Named images live in one table with its own mutex, which imageNamed() fills on demand and
 * setName() adds to.
 */
#include "platform/appkit/graphics/NSImage.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/foundation/NSBundle.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {
// A picture without pixels is no picture.
std::shared_ptr<cairo_surface_t> adopt(cairo_surface_t* surface) {
    auto owned = adoptSurface(surface);
    if (!owned || cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0)
        return nullptr;
    return owned;
}

std::shared_ptr<cairo_surface_t> readPNGFile(const std::string& path) {
    return adopt(cairo_image_surface_create_from_png(path.c_str()));
}

// The pixel size in a PNG file's header (its signature, then the IHDR chunk); nothing when the file
// does not begin as a PNG of some size does.
std::optional<std::pair<int, int>> pngSize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    // Just enough to reach the end of the height: 8 bytes of signature, 4 of chunk length, 4 of
    // chunk type, then the width at 16 and the height at 20.
    unsigned char header[24];
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (got != sizeof header || std::memcmp(header, kStart, sizeof kStart) != 0) return std::nullopt;
    // Each byte is widened before it is shifted, since 0x80 or more shifted left by 24 would not
    // fit an int. The bytes 0, 0, 2, 0 give 512.
    auto bigEndian = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3];
    };
    uint32_t width = bigEndian(16), height = bigEndian(20);
    // What cairo's image surfaces can hold.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return std::nullopt;
    return std::pair{int(width), int(height)};
}

struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    // `offset` never passes the end, so the subtraction cannot wrap. Too few bytes left is an
    // error, not a partial copy, because cairo counts on getting the full length after a success.
    if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->bytes.data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// "name", "name.png": the resource name without its type; names that would leave the folder
// find nothing.
std::string resourceName(std::string_view name) {
    std::string base(name);
    // "icon.png" and "icon" both give "icon", and so share one entry in the table. The size test
    // leaves a bare ".png" as it is.
    if (base.size() > 4 && base.ends_with(".png")) base.resize(base.size() - 4);
    if (base.empty() || base.find('/') != std::string::npos) return {};
    return base;
}

std::shared_ptr<NSImage> loadFromBundle(const std::string& name, const NSBundle& bundle) {
    std::vector<NSImage::Representation> reps;
    for (auto [suffix, scale] : {std::pair{"", 1.0}, std::pair{"@2x", 2.0}}) {
        auto path = bundle.pathForResource(name + suffix, "png");
        if (!path) continue;
        // Only the header is checked here, so an image can be returned whose pixels later fail to
        // decode; its surface() is then nullptr.
        if (auto rep = NSImage::Representation::ofPNGFile(*path, scale)) reps.push_back(std::move(*rep));
    }
    if (reps.empty()) return nullptr;
    return std::make_shared<NSImage>(std::move(reps));
}
}  // namespace

// The state behind all copies of one representation. `surface` and `tile` are each set at most
// once and then kept, so the raw pointers handed out stay good after the mutex is released, for as
// long as some copy lives.
struct NSImage::Representation::Pixels {
    std::mutex mutex;
    std::string path;  // still to decode while not empty
    std::shared_ptr<cairo_surface_t> surface;
    std::shared_ptr<cairo_surface_t> tile;  // made from surface at the first pattern fill

    // Decodes the file on the first call; with the mutex held.
    cairo_surface_t* decoded(int width, int height);
};

NSImage::Representation::Representation(std::shared_ptr<Pixels> pixels, int width, int height, double scale)
    : scale(scale), pixels_(std::move(pixels)), width_(width), height_(height) {}

NSImage::Representation::Representation(std::shared_ptr<cairo_surface_t> surface, double scale)
    : scale(scale), pixels_(std::make_shared<Pixels>()) {
    if (surface) {
        width_ = cairo_image_surface_get_width(surface.get());
        height_ = cairo_image_surface_get_height(surface.get());
    }
    // `path` stays empty, so decoded() returns this surface without reading a file. A null surface
    // leaves both sizes at 0.
    pixels_->surface = std::move(surface);
}

std::optional<NSImage::Representation> NSImage::Representation::ofPNGFile(const std::string& path, double scale) {
    auto size = pngSize(path);
    if (!size) return std::nullopt;
    auto pixels = std::make_shared<Pixels>();
    pixels->path = path;
    return Representation(std::move(pixels), size->first, size->second, scale);
}

cairo_surface_t* NSImage::Representation::Pixels::decoded(int width, int height) {
    if (!path.empty()) {
        auto read = readPNGFile(path);
        // Drawn at the size the header gave, or not at all.
        if (read && cairo_image_surface_get_width(read.get()) == width &&
            cairo_image_surface_get_height(read.get()) == height)
            surface = std::move(read);
        // Cleared after a failure too, so a damaged file is read once and gives nullptr from then
        // on, instead of being read again at each draw.
        path.clear();
    }
    return surface.get();
}

cairo_surface_t* NSImage::Representation::surface() const {
    std::lock_guard lock(pixels_->mutex);
    return pixels_->decoded(width_, height_);
}

PixelRows NSImage::Representation::pixelRows() const { return pixelRowsOf(surface()); }

cairo_surface_t* NSImage::Representation::tileSurface() const {
    std::lock_guard lock(pixels_->mutex);
    // Calls decoded() directly, since surface() would lock the same mutex again and std::mutex is
    // not recursive.
    cairo_surface_t* bitmap = pixels_->decoded(width_, height_);
    if (!bitmap || width_ >= kMinimumTileWidth || height_ > kMinimumTileWidth) return bitmap;
    if (!pixels_->tile) {
        // Rounded up to whole copies, so that the tile itself repeats without a seam: a width of
        // 100 gives (512 + 99) / 100 = 6 copies, 600 pixels; a width of 8 gives 64 copies, exactly
        // 512.
        int copies = (kMinimumTileWidth + width_ - 1) / width_;
        auto tile = adopt(cairo_image_surface_create(cairo_image_surface_get_format(bitmap), width_ * copies, height_));
        // The plain bitmap stands in when no tile can be made; nothing is stored, so the next call
        // tries again.
        if (!tile) return bitmap;
        cairo_t* cr = cairo_create(tile.get());
        cairo_set_source_surface(cr, bitmap, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        // Replaces the new surface's pixels instead of blending with them, so the bitmap's alpha
        // is carried over unchanged.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(tile.get());
        pixels_->tile = std::move(tile);
    }
    return pixels_->tile.get();
}

// A 1x bitmap decides the size wherever it stands in the list; without one the largest scale does.
// A lone 2x bitmap of 64 by 48 pixels gives 32 by 24 points, and an empty list leaves the size at
// zero.
NSImage::NSImage(std::vector<Representation> representations) : representations_(std::move(representations)) {
    const Representation* basis = nullptr;
    for (const Representation& rep : representations_)
        if (!basis || rep.scale == 1.0 || (basis->scale != 1.0 && rep.scale > basis->scale)) basis = &rep;
    if (basis) size_ = {basis->pixelWidth() / basis->scale, basis->pixelHeight() / basis->scale};
}

namespace {
struct NamedImages {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<NSImage>> images;
};
NamedImages& namedImages() {
    // Allocated once and never freed, so code that runs during static destruction can still use
    // the table.
    static auto* named = new NamedImages;
    return *named;
}
}  // namespace

std::shared_ptr<NSImage> NSImage::imageNamed(std::string_view name) {
    std::string base = resourceName(name);
    if (base.empty()) return nullptr;
    auto& named = namedImages();
    // Held through the load as well, so two callers asking for the same new name get the same
    // image.
    std::lock_guard lock(named.mutex);
    if (auto it = named.images.find(base); it != named.images.end()) return it->second;
    auto image = loadFromBundle(base, *NSBundle::mainBundle());
    if (!image) return nullptr;  // a missing image may still appear later
    image->name_ = base;
    named.images[base] = image;
    return image;
}

bool NSImage::setName(std::string_view name) {
    std::string base = resourceName(name);
    auto self = sharedFrom(this);
    if (base.empty() || !self) return false;
    auto& named = namedImages();
    std::lock_guard lock(named.mutex);
    // A new name gets an empty slot here, which is filled below, so no null image stays behind for
    // imageNamed() to return. Setting the same name again on the same image succeeds.
    auto& slot = named.images[base];
    if (slot && slot != self) return false;
    slot = self;
    name_ = base;
    return true;
}

std::shared_ptr<NSImage> NSImage::imageForResource(std::string_view name, const NSBundle& bundle) {
    std::string base = resourceName(name);
    if (base.empty()) return nullptr;
    auto image = loadFromBundle(base, bundle);
    // Only noted on the image, not entered in the table, so this does not make imageNamed() find
    // it.
    if (image) image->name_ = base;
    return image;
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
    auto surface = readPNGFile(path);
    if (!surface) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{{surface, 1.0}});
}

std::shared_ptr<NSImage> NSImage::imageWithData(const std::vector<uint8_t>& pngData) {
    // Cairo reads the stream before the call below returns, so the reader can live on the stack
    // and merely borrow `pngData`.
    ByteReader reader{pngData};
    auto surface = adopt(cairo_image_surface_create_from_png_stream(readBytes, &reader));
    if (!surface) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{{surface, 1.0}});
}

std::shared_ptr<NSImage> NSImage::imageWithRepresentation(Representation representation) {
    // Asking for the surface decodes a bitmap that comes from a file, so a damaged one is refused
    // here. The negated comparison also refuses a NaN scale, and zero must not reach the
    // constructor, which divides by the scale.
    if (!representation.surface() || !(representation.scale > 0)) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{std::move(representation)});
}

// With bitmaps at 1x and 2x, a scale of 1 picks 1x, 1.5 picks 2x, and 3 picks 2x as the finest
// there is, in whichever order they are listed. The result points into this image's own list and
// is nullptr when that is empty.
const NSImage::Representation* NSImage::bestRepresentationForScale(double scale) const {
    const Representation* best = nullptr;
    for (const Representation& rep : representations_) {
        bool fineEnough = rep.scale >= scale;
        if (!best) {
            best = &rep;
        } else if (fineEnough && (best->scale < scale || rep.scale < best->scale)) {
            best = &rep;  // the smallest that is fine enough
        } else if (!fineEnough && best->scale < scale && rep.scale > best->scale) {
            best = &rep;  // none is fine enough yet: the finest
        }
    }
    return best;
}

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation, double fraction) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context) return;
    context->drawImage(*this, rect, fromRect, operation, fraction);
}

void NSImage::drawInRect(NSRect rect) const { drawInRect(rect, NSZeroRect, NSCompositeSourceOver, 1.0); }

void NSImage::drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation operation, double fraction) const {
    // Without a part the image is drawn at its size in points, including one set by setSize(); a
    // part is drawn at its own size, so neither is stretched in user space.
    NSSize drawn = fromRect == NSZeroRect ? size_ : fromRect.size;
    drawInRect({point, drawn}, fromRect, operation, fraction);
}
