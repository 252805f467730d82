#include "platform/appkit/graphics/KeptLayer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
struct Layers {
    std::mutex mutex;
    std::vector<KeptLayer*> all;
};
Layers& layers() {
    static auto* layers = new Layers;  // lives for the process: views may outlive the statics
    return *layers;
}
}  // namespace

KeptLayer::KeptLayer() {
    std::lock_guard lock(layers().mutex);
    layers().all.push_back(this);
}

KeptLayer::~KeptLayer() {
    std::lock_guard lock(layers().mutex);
    std::erase(layers().all, this);
}

void KeptLayer::forgetAll() {
    std::lock_guard lock(layers().mutex);
    for (KeptLayer* layer : layers().all) layer->forget();
}

std::shared_ptr<cairo_surface_t> KeptLayer::pixels(const LayerCache::Key& key,
                                                   const std::function<std::shared_ptr<cairo_surface_t>()>& make) {
    if (pixels_ && key_ == key) return pixels_;
    // Asked for at another placement than last time: drawn directly. A window drawn by turns at
    // two scales would otherwise draw every face into a layer and out of it again at each draw.
    bool again = key == key_;
    key_ = key;
    pixels_.reset();
    bool fits = key.pixelWidth > 0 && key.pixelHeight > 0 && long(key.pixelWidth) * key.pixelHeight <= kMaxPixels;
    if (!again || !fits) return nullptr;
    unsigned long forgetsBefore = forgets_;
    auto made = make();
    if (made && forgets_ == forgetsBefore) pixels_ = made;
    return made;
}
