#include "platform/appkit/graphics/LayerCache.h"

#include "platform/appkit/graphics/RecentCache.h"

namespace {
// A keyboard: a face for each size of key in each of its states (off, on, pressed).
RecentCache<LayerCache::Key, std::shared_ptr<cairo_surface_t>>& layers() {
    thread_local RecentCache<LayerCache::Key, std::shared_ptr<cairo_surface_t>> cache(48);
    return cache;
}
}  // namespace

std::shared_ptr<cairo_surface_t> LayerCache::layer(const Key& key,
                                                   const std::function<std::shared_ptr<cairo_surface_t>()>& make) {
    if (key.pixelWidth <= 0 || key.pixelHeight <= 0 || key.pixelWidth * key.pixelHeight > kMaxPixels) return nullptr;
    return layers().find(key, make);
}

void LayerCache::clear() { layers().clear(); }
