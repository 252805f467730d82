#include "platform/appkit/graphics/NSImage.h"

#include "platform/appkit/graphics/CairoSupport.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/foundation/NSBundle.h"

#include <cairo.h>

#include <cmath>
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

struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->bytes.data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// "name", "name.png": the resource name without its type; names that would leave the folder
// find nothing.
std::string resourceName(std::string_view name) {
    std::string base(name);
    if (base.size() > 4 && base.ends_with(".png")) base.resize(base.size() - 4);
    if (base.empty() || base.find('/') != std::string::npos) return {};
    return base;
}

std::shared_ptr<NSImage> loadFromBundle(const std::string& name, const NSBundle& bundle) {
    std::vector<NSImage::Representation> reps;
    for (auto [suffix, scale] : {std::pair{"", 1.0}, std::pair{"@2x", 2.0}}) {
        auto path = bundle.pathForResource(name + suffix, "png");
        if (!path) continue;
        if (auto surface = readPNGFile(*path)) reps.push_back({surface, scale});
    }
    if (reps.empty()) return nullptr;
    return std::make_shared<NSImage>(std::move(reps));
}
}  // namespace

int NSImage::Representation::pixelWidth() const { return cairo_image_surface_get_width(surface.get()); }

int NSImage::Representation::pixelHeight() const { return cairo_image_surface_get_height(surface.get()); }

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
    static auto* named = new NamedImages;
    return *named;
}
}  // namespace

std::shared_ptr<NSImage> NSImage::imageNamed(std::string_view name) {
    std::string base = resourceName(name);
    if (base.empty()) return nullptr;
    auto& named = namedImages();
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
    if (image) image->name_ = base;
    return image;
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
    auto surface = readPNGFile(path);
    if (!surface) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{{surface, 1.0}});
}

std::shared_ptr<NSImage> NSImage::imageWithData(const std::vector<uint8_t>& pngData) {
    ByteReader reader{pngData};
    auto surface = adopt(cairo_image_surface_create_from_png_stream(readBytes, &reader));
    if (!surface) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{{surface, 1.0}});
}

std::shared_ptr<NSImage> NSImage::imageWithRepresentation(Representation representation) {
    if (!representation.surface || !(representation.scale > 0)) return nullptr;
    return std::make_shared<NSImage>(std::vector<Representation>{std::move(representation)});
}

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
    NSSize drawn = fromRect == NSZeroRect ? size_ : fromRect.size;
    drawInRect({point, drawn}, fromRect, operation, fraction);
}
