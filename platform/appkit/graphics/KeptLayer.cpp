#include "platform/appkit/graphics/KeptLayer.h"

std::shared_ptr<cairo_surface_t> KeptLayer::pixels(const LayerCache::Key& key,
                                                   const std::function<std::shared_ptr<cairo_surface_t>()>& make) {
    if (pixels_ && key_ == key) return pixels_;
    if (key.pixelWidth <= 0 || key.pixelHeight <= 0 || long(key.pixelWidth) * key.pixelHeight > kMaxPixels)
        return nullptr;
    pixels_.reset();
    unsigned long forgetsBefore = forgets_;
    auto made = make();
    if (made && forgets_ == forgetsBefore) {
        key_ = key;
        pixels_ = made;
    }
    return made;
}
