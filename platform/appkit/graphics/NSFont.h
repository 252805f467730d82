#pragma once
// A font: a family, a size in points and a weight and slant, as text drawing and measuring use it.
// Any name is accepted; the font system substitutes the closest installed face, so drawing works
// the same on machines with different fonts (only the pixels differ).
#include "platform/foundation/NSObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

class NSFont : public NSObject {
public:
    // A size that is zero, negative or not finite gives the default size of that kind.
    static std::shared_ptr<NSFont> systemFontOfSize(double size);
    static std::shared_ptr<NSFont> boldSystemFontOfSize(double size);
    // A PostScript-style name: "Helvetica", "Helvetica-Bold", "Lucida Grande", "Menlo-Italic".
    // An empty name gives the system font.
    static std::shared_ptr<NSFont> fontWithName(std::string_view name, double size);
    static double systemFontSize() { return 13.0; }

    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    double pointSize() const { return pointSize_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    bool isSystemFont() const { return system_; }

    // The face as the text engine asks for it; owned by the font, made the first time it is asked
    // for (a font that lays out no text never loads the engine).
    const PangoFontDescription* fontDescription() const;

    NSFont(std::string fontName, std::string familyName, double size, bool bold, bool italic, bool system);

private:
    struct DescriptionDeleter {
        void operator()(PangoFontDescription* d) const;
    };
    std::string fontName_;
    std::string familyName_;
    double pointSize_;
    bool bold_, italic_, system_;
    mutable std::once_flag describe_;
    mutable std::unique_ptr<PangoFontDescription, DescriptionDeleter> description_;
};
