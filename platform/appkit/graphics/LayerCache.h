#pragma once
// Layers that an image context drew once, kept as their pixels: a keyboard draws the same face
// for every key of a size and state, and compositing the kept pixels costs a fraction of drawing
// the gradients and edges again. Per thread; the most recently used layers are kept.
#include <compare>
#include <functional>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

class LayerCache {
public:
    // A layer by its drawing's name and everything that places it on the pixels: the box in
    // points, the transform's axis signs, the scale, whether the user space is flipped, the pixel
    // size and the box's offset inside its first pixel.
    struct Key {
        std::string name;
        double width = 0, height = 0, xSign = 1, ySign = 1, scale = 1;
        bool flipped = false;
        int pixelWidth = 0, pixelHeight = 0;
        double phaseX = 0, phaseY = 0;
        auto operator<=>(const Key&) const = default;
    };
    // The kept pixels for the key, made by make() on a miss; nullptr when none could be made.
    static std::shared_ptr<cairo_surface_t> layer(const Key& key,
                                                  const std::function<std::shared_ptr<cairo_surface_t>()>& make);
    // Forgets this thread's layers.
    static void clear();
    static constexpr int kMaxPixels = 256 * 256;
};
