#include "platform/appkit/graphics/LayerCache.h"

#include "platform/appkit/graphics/RecentCache.h"

std::shared_ptr<cairo_surface_t> LayerCache::layer(const Key& key,
                                                   const std::function<std::shared_ptr<cairo_surface_t>()>& make) {
    if (key.pixelWidth <= 0 || key.pixelHeight <= 0 || key.pixelWidth * key.pixelHeight > kMaxPixels) return nullptr;
    // A keyboard: a face for each size of key in each of its states (off, on, pressed).
    thread_local RecentCache<Key, std::shared_ptr<cairo_surface_t>> cache(48);
    return cache.find(key, make);
}
