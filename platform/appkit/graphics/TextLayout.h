#pragma once
// Text laid out by pango for measuring and drawing: an attributed string turned into a
// PangoLayout with its fonts, colours and paragraph style, without hinting, so sizes in points
// are the same at every scale and in both kinds of context. Layouts are kept per thread by what
// they show, since controls measure and draw the same titles over and over.
#include "platform/appkit/graphics/NSAttributedString.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _PangoLayout PangoLayout;

class TextLayout {
public:
    // With a width the text wraps (or truncates) there and is aligned within it; without one it
    // is laid out on unlimited width and alignment has no room to act.
    static std::shared_ptr<const TextLayout> make(const NSAttributedString& text, std::optional<double> width);

    TextLayout(std::shared_ptr<const NSAttributedString> text, std::optional<double> width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const NSAttributedString& text() const { return *text_; }
    PangoLayout* pangoLayout() const { return layout_; }
    // The logical size (advance widths and line heights) in points; zero for empty text.
    NSSize size() const { return size_; }
    NSTextAlignment alignment() const { return alignment_; }
    // How far right of the drawing rectangle's left edge the layout starts (aligned clipped text).
    double offsetX() const { return offsetX_; }

    // Where the glyphs of each attribute run sit, relative to the layout's top-left corner with
    // y pointing down, in points.
    struct RunBox {
        size_t runIndex = 0;
        NSRect rect{};
    };
    std::vector<RunBox> runBoxes() const;
    // The characters of one attribute run.
    std::string runText(size_t runIndex) const;

private:
    std::shared_ptr<const NSAttributedString> text_;
    PangoLayout* layout_ = nullptr;
    NSSize size_{};
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    double offsetX_ = 0;
    std::vector<size_t> runStartBytes_;  // byte offsets in the UTF-8 text where each run starts
    std::vector<size_t> runEndBytes_;    // ... and ends
};
