#pragma once
// A context that keeps what is drawn into it, in order, for tests to read: fills (colour or
// gradient), strokes, clips, images and text runs. Every geometry is in context coordinates (the
// transform applied), and every drawing carries the clip it was drawn under.
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct RecordedGradient {
    std::vector<GradientStop> stops;
    double angle = 0;  // as given, in the user space of the drawing
    NSRect rect{};     // the rectangle the gradient spans
};

struct RecordedFill {
    PathGeometry path;
    std::shared_ptr<NSColor> color;           // nullptr for a gradient
    std::optional<RecordedGradient> gradient;
    NSCompositingOperation operation = NSCompositeSourceOver;
    std::vector<PathGeometry> clip;
};

struct RecordedStroke {
    PathGeometry path;
    double lineWidth = 1;
    std::shared_ptr<NSColor> color;
    std::vector<PathGeometry> clip;
};

struct RecordedClip {
    PathGeometry path;  // the path added to the clip
};

struct RecordedImage {
    std::shared_ptr<const NSImage> image;
    std::string name;  // the image's name, empty for an unnamed image
    NSRect rect{};
    NSRect fromRect{};  // in the image's points
    NSCompositingOperation operation = NSCompositeSourceOver;
    double fraction = 1;
    double representationScale = 1;  // of the bitmap that was chosen
    std::vector<PathGeometry> clip;
};

// One attribute run of drawn text.
struct RecordedText {
    std::string string;
    std::shared_ptr<NSFont> font;
    std::shared_ptr<NSColor> color;
    NSTextAlignment alignment = NSTextAlignmentNatural;
    NSRect rect{};  // where the run's glyphs sit (their line height and advance)
    NSRect layoutRect{};  // the rectangle the whole text was drawn in or at
    std::vector<PathGeometry> clip;
};

using RecordedOperation = std::variant<RecordedFill, RecordedStroke, RecordedClip, RecordedImage, RecordedText>;

class RecordingGraphicsContext : public NSGraphicsContext {
public:
    static std::shared_ptr<RecordingGraphicsContext> create(NSSize size = {}, double scale = 1);

    const std::vector<RecordedOperation>& operations() const { return operations_; }
    std::vector<RecordedFill> fills() const { return only<RecordedFill>(); }
    std::vector<RecordedStroke> strokes() const { return only<RecordedStroke>(); }
    std::vector<RecordedClip> clips() const { return only<RecordedClip>(); }
    std::vector<RecordedImage> images() const { return only<RecordedImage>(); }
    std::vector<RecordedText> texts() const { return only<RecordedText>(); }
    void clear() { operations_.clear(); }

    // One line per operation, for test failure messages.
    std::string description() const;

    RecordingGraphicsContext(NSSize size, double scale);

protected:
    void deviceFill(const PathGeometry& userPath, const NSColor& color, NSCompositingOperation op) override;
    void deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) override;
    void deviceClip(const PathGeometry& userPath) override;
    void deviceGradient(const NSGradient& gradient, const PathGeometry& userArea, NSRect gradientRect,
                        double angle) override;
    void deviceImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                     double fraction) override;
    void deviceText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip) override;

private:
    template <class T>
    std::vector<T> only() const {
        std::vector<T> out;
        for (const auto& op : operations_)
            if (auto* item = std::get_if<T>(&op)) out.push_back(*item);
        return out;
    }

    std::vector<RecordedOperation> operations_;
};
