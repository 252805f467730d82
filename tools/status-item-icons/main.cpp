// Draws the agent's status item images into a folder (the agent bundle's Resources), at 1x and 2x:
// a small keyboard, dark for the menu bar ("status_item_icon") and white for the highlighted item
// ("status_item_icon_highlighted"). Every edge lies on the pixel grid at both scales.
#include "platform/foundation/ProgramOptions.h"

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr int kSize = 18;  // points: the square status item of a 22-point menu bar, less its margins

struct Icon {
    const char* name;
    double white;  // 0 black, 1 white
    double alpha;
};
constexpr Icon kIcons[] = {
    {"status_item_icon", 0.0, 0.85},
    {"status_item_icon_highlighted", 1.0, 1.0},
};

struct Key {
    double x, y, width;  // points, from the top left; every key is 2 points high
};
// Two rows of five keys and a space bar below them.
constexpr Key kKeys[] = {
    {2, 5, 2}, {5, 5, 2}, {8, 5, 2}, {11, 5, 2}, {14, 5, 2},
    {2, 8, 2}, {5, 8, 2}, {8, 8, 2}, {11, 8, 2}, {14, 8, 2},
    {5, 11, 8},
};

// The keyboard's body: a one-point outline centred on half points, so it covers whole pixels at 1x
// and at 2x.
void outlineBody(cairo_t* cr) {
    const double left = 0.5, top = 3.5, right = 17.5, bottom = 14.5, radius = 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radius, top + radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(cr, left + radius, bottom - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, left + radius, top + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

bool drawIcon(const Icon& icon, int scale, const std::string& path) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize * scale, kSize * scale), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    cairo_scale(cr, scale, scale);
    // At 1x a smoothed corner of two points would only blur the outline: the corners are cut in pixels.
    if (scale == 1) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, icon.white, icon.white, icon.white, icon.alpha);
    outlineBody(cr);
    for (const Key& key : kKeys) cairo_rectangle(cr, key.x, key.y, key.width, 2);
    cairo_fill(cr);
    cairo_surface_flush(surface.get());
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

constexpr ProgramHelp kHelp{"quorva-status-item-icons", R"(Usage: quorva-status-item-icons FOLDER

Draws the agent's status item images into FOLDER, the agent bundle's Resources, at 1x and 2x: a
small keyboard, dark for the menu bar (status_item_icon) and white for the highlighted item
(status_item_icon_highlighted).

Options:
  --help       print this help and exit
  --version    print the version and exit
)"};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc != 2 || argv[1][0] == '-') return usageError(kHelp);
    std::string folder = argv[1];
    for (const Icon& icon : kIcons) {
        for (int scale : {1, 2}) {
            std::string path = folder + "/" + icon.name + (scale == 2 ? "@2x" : "") + ".png";
            if (!drawIcon(icon, scale, path)) {
                std::fprintf(stderr, "quorva-status-item-icons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
