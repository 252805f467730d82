/*
 * Describes fonts by family, size, weight and slant, and turns that into a Pango description only
 * when text needs one. The factories replace unusable sizes and split style suffixes off names
 * before constructing the font. The description is then built once from those fixed fields and
 * freed through the same text engine.
 */
#include "platform/appkit/graphics/NSFont.h"

#include "platform/appkit/graphics/TextEngine.h"

#include <cmath>

namespace {
// The face the system font asks for; the font system falls back to any sans face it has.
constexpr const char* kSystemFamily = "DejaVu Sans,sans-serif";
constexpr double kDefaultNamedSize = 12.0;

double usableSize(double size, double fallback) {
    return std::isfinite(size) && size > 0 ? size : fallback;
}
}  // namespace

void NSFont::DescriptionDeleter::operator()(PangoFontDescription* d) const { textEngine().pango_font_description_free(d); }

NSFont::NSFont(std::string fontName, std::string familyName, double size, bool bold, bool italic, bool system)
    : fontName_(std::move(fontName)), familyName_(std::move(familyName)), pointSize_(size), bold_(bold),
      italic_(italic), system_(system) {}

// The once flag lets several threads ask for the same font while only one builds the description;
// the others wait for it. The returned pointer lives as long as the font. Pango counts sizes in
// units of 1/1024, so 12 points are set as 12288.
const PangoFontDescription* NSFont::fontDescription() const {
    std::call_once(describe_, [this] {
        const TextEngine& engine = textEngine();
        description_.reset(engine.pango_font_description_new());
        engine.pango_font_description_set_family(description_.get(), familyName_.c_str());
        // Absolute sizes are in user-space units, so one point of font size is one point of drawing
        // whatever the output resolution.
        engine.pango_font_description_set_absolute_size(description_.get(), pointSize_ * PANGO_SCALE);
        engine.pango_font_description_set_weight(description_.get(), bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        engine.pango_font_description_set_style(description_.get(), italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    });
    return description_.get();
}

std::shared_ptr<NSFont> NSFont::systemFontOfSize(double size) {
    return std::make_shared<NSFont>("SystemFont", kSystemFamily, usableSize(size, systemFontSize()), false, false,
                                    true);
}

std::shared_ptr<NSFont> NSFont::boldSystemFontOfSize(double size) {
    return std::make_shared<NSFont>("SystemFont-Bold", kSystemFamily, usableSize(size, systemFontSize()), true,
                                    false, true);
}

std::shared_ptr<NSFont> NSFont::fontWithName(std::string_view name, double size) {
    size = usableSize(size, kDefaultNamedSize);
    // The size has already been replaced here, so an empty name with size 0 gives the system font
    // at 12 points, not at its usual 13.
    if (name.empty()) return systemFontOfSize(size);
    std::string family(name);
    bool bold = false, italic = false;
    // Only the last dash can begin a style, and only Bold, Italic, Oblique or Bold followed by one
    // of the slants counts. "Menlo-BoldItalic" becomes family "Menlo", bold and italic;
    // "Menlo-Regular" matches nothing and stays whole as the family. A dash at the very start is
    // not a separator, as it would leave no family.
    if (auto dash = family.rfind('-'); dash != std::string::npos && dash > 0) {
        std::string style = family.substr(dash + 1);
        bool isBold = style.starts_with("Bold");
        std::string rest = isBold ? style.substr(4) : style;
        bool isItalic = rest == "Italic" || rest == "Oblique";
        if ((isBold && rest.empty()) || isItalic) {
            bold = isBold;
            italic = isItalic;
            family.resize(dash);
        }
    }
    return std::make_shared<NSFont>(std::string(name), family, size, bold, italic, false);
}
