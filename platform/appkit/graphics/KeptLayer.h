#pragma once
// The pixels of one layer, kept by the object that draws it rather than by the context under a
// name: a key of the keyboard keeps its whole face (bezel, picture, title), which no other key
// shares. The owner calls forget() whenever anything it draws changes. A layer is kept once it is
// asked for twice running at one size, scale and pixel phase; at another it is drawn directly
// until it is asked for there twice. A layer is used by the thread that draws its owner.
#include "platform/appkit/graphics/LayerCache.h"

#include <functional>
#include <memory>

class KeptLayer {
public:
    KeptLayer();
    ~KeptLayer();
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

    // Drops the pixels; a drawing under way when this is called is not kept either.
    void forget() {
        pixels_.reset();
        ++forgets_;
    }
    // Every layer's forget(), from the thread that draws them: for a process whose windows have
    // stopped changing.
    static void forgetAll();
    bool holdsPixels() const { return pixels_ != nullptr; }

    // The kept pixels when they were made for the key; else, when the key is the one asked for
    // last, those make() draws now, kept unless forget() was called while they were drawn;
    // nullptr where the owner is to draw directly (another key than last time, too large).
    std::shared_ptr<cairo_surface_t> pixels(const LayerCache::Key& key,
                                            const std::function<std::shared_ptr<cairo_surface_t>()>& make);
    // One face of a wide key at 2x; beyond this the owner's drawing is done directly.
    static constexpr int kMaxPixels = 512 * 512;

private:
    LayerCache::Key key_;
    std::shared_ptr<cairo_surface_t> pixels_;
    unsigned long forgets_ = 0;
};
