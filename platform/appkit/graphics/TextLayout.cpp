/*
 * Lays out attributed text with pango and reports where each attribute run landed. make() looks up
 * this thread's cache by the text's values and builds a layout from a copy of the text on a miss.
 * The constructor turns each run's UTF-16 range into byte offsets, which pango works in, hands
 * over fonts and colours by those offsets, then sets alignment and line breaking before it
 * measures. runBoxes() and runText() use the same stored offsets, so a run index means the same in
 * both and in the text's own runs.
 */
#include "platform/appkit/graphics/TextLayout.h"

#include "platform/appkit/graphics/RecentCache.h"

#include "platform/appkit/graphics/TextEngine.h"

#include <algorithm>
#include <cmath>

namespace {
// One text context per thread (the font map is per thread too). Hinting is off so that glyph
// advances do not depend on the pixel grid: a title measures the same at 1x and 2x.
PangoContext* textContext() {
    struct Holder {
        PangoContext* context;
        // Each layout holds its own reference to the context, so layouts still cached when the
        // thread ends outlive this release.
        ~Holder() { textEngine().g_object_unref(context); }
    };
    thread_local Holder holder{[] {
        PangoContext* context = textEngine().pango_font_map_create_context(textEngine().pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        textEngine().pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        textEngine().pango_context_set_round_glyph_positions(context, FALSE);
        return context;
    }()};
    return holder.context;
}

// Byte offset in valid UTF-8 of a UTF-16 index.
size_t byteOffset(const std::string& s, size_t utf16Index) {
    // For "a", a four-byte emoji and "b", index 3 gives 1 + 4 = byte 5, as the emoji counts two
    // units. Index 2, inside the surrogate pair, also gives 5, so a character is not split. An
    // index past the end gives the size.
    size_t units = 0, i = 0;
    while (i < s.size() && units < utf16Index) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return std::min(i, s.size());
}

// Expects 0 to 1 and rounds to the nearest step: 0.5 becomes 32768 and 1.0 becomes 65535.
guint16 channel(double v) { return guint16(v * 65535.0 + 0.5); }

// The range is in bytes with the end exclusive. The list takes ownership of the attribute, so
// callers do not free it.
void insert(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end) {
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    textEngine().pango_attr_list_insert(list, attribute);
}

PangoAlignment pangoAlignment(NSTextAlignment a) {
    switch (a) {
    case NSTextAlignmentRight: return PANGO_ALIGN_RIGHT;
    case NSTextAlignmentCenter: return PANGO_ALIGN_CENTER;
    default: return PANGO_ALIGN_LEFT;
    }
}

double alignmentFactor(NSTextAlignment a) {
    switch (a) {
    case NSTextAlignmentRight: return 1.0;
    case NSTextAlignmentCenter: return 0.5;
    default: return 0.0;
    }
}

// Everything a layout depends on, as bytes: the text, the width and each run's range and the
// values (not the identities) of its attributes, so a title copied anew for every drawing still
// finds its layout.
std::string cacheKey(const NSAttributedString& text, std::optional<double> width) {
    // Whatever else the constructor comes to read from the text must be added here, or texts that
    // differ in it would share one layout.
    std::string key;
    auto put = [&key](auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    auto putString = [&](const std::string& s) {
        put(s.size());  // lengths first, so that no two different keys read the same
        key += s;
    };
    putString(text.string());
    // -1 can stand for no width because the constructor treats widths of zero or less as unbounded
    // too.
    put(width.value_or(-1.0));
    for (const NSAttributedString::Run& run : text.runs()) {
        ResolvedTextAttributes a = ResolvedTextAttributes::from(run.attributes);
        put(run.range.location);
        put(run.range.length);
        putString(a.font->familyName());
        put(a.font->pointSize());
        // Two flags in one byte: bold 2, italic 1, both 3.
        put(char(a.font->isBold() * 2 + a.font->isItalic()));
        put(a.color->redComponent());
        put(a.color->greenComponent());
        put(a.color->blueComponent());
        put(a.color->alphaComponent());
        put(a.paragraphStyle->alignment());
        put(a.paragraphStyle->lineBreakMode());
    }
    return key;
}

NSRect fromPango(const PangoRectangle& r) {
    return {{double(r.x) / PANGO_SCALE, double(r.y) / PANGO_SCALE},
            {double(r.width) / PANGO_SCALE, double(r.height) / PANGO_SCALE}};
}
}  // namespace

TextLayout::TextLayout(std::shared_ptr<const NSAttributedString> textCopy, std::optional<double> width)
    : text_(std::move(textCopy)), layout_(textEngine().pango_layout_new(textContext())) {
    const NSAttributedString& text = *text_;
    const std::string& s = text.string();
    textEngine().pango_layout_set_text(layout_, s.data(), int(s.size()));

    ResolvedTextAttributes first = ResolvedTextAttributes::from(
        text.runs().empty() ? NSStringAttributes{} : text.runs().front().attributes);
    // The layout's own font applies where no run does, so a text without runs gets the default
    // attributes' font.
    textEngine().pango_layout_set_font_description(layout_, first.font->fontDescription());
    PangoAttrList* list = textEngine().pango_attr_list_new();
    for (const NSAttributedString::Run& run : text.runs()) {
        size_t start = byteOffset(s, run.range.location), end = byteOffset(s, NSMaxRange(run.range));
        runStartBytes_.push_back(start);
        runEndBytes_.push_back(end);
        ResolvedTextAttributes a = ResolvedTextAttributes::from(run.attributes);
        insert(list, textEngine().pango_attr_font_desc_new(a.font->fontDescription()), start, end);
        const NSColor& c = *a.color;
        insert(list, textEngine().pango_attr_foreground_new(channel(c.redComponent()), channel(c.greenComponent()),
                                               channel(c.blueComponent())),
               start, end);
        // Pango's foreground colour has no alpha, so that goes in as an attribute of its own over
        // the same range.
        insert(list, textEngine().pango_attr_foreground_alpha_new(channel(c.alphaComponent())), start, end);
    }
    textEngine().pango_layout_set_attributes(layout_, list);
    textEngine().pango_attr_list_unref(list);

    // The first paragraph style rules the whole text, as one paragraph is all titles have.
    alignment_ = first.paragraphStyle->alignment();
    NSLineBreakMode mode = first.paragraphStyle->lineBreakMode();
    textEngine().pango_layout_set_alignment(layout_, pangoAlignment(alignment_));
    textEngine().pango_layout_set_justify(layout_, alignment_ == NSTextAlignmentJustified);
    // A missing, infinite, NaN, zero or negative width leaves the layout unbounded: lines then
    // break just where the text itself has breaks.
    bool bounded = width && std::isfinite(*width) && *width > 0;
    if (bounded && mode != NSLineBreakByClipping) {
        // The cap keeps the product within an int: 1e6 * 1024 is 1.024e9.
        textEngine().pango_layout_set_width(layout_, int(std::min(*width, 1e6) * PANGO_SCALE));
        switch (mode) {
        case NSLineBreakByCharWrapping: textEngine().pango_layout_set_wrap(layout_, PANGO_WRAP_CHAR); break;
        case NSLineBreakByTruncatingHead: textEngine().pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_START); break;
        case NSLineBreakByTruncatingTail: textEngine().pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END); break;
        case NSLineBreakByTruncatingMiddle: textEngine().pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_MIDDLE); break;
        // Breaks between words, and inside a word that is wider than the line by itself.
        default: textEngine().pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR); break;
        }
    }

    PangoRectangle logical;
    textEngine().pango_layout_get_extents(layout_, nullptr, &logical);
    // Pango gives even an empty text the height of a line, so size_ is left at its initial value
    // for one.
    if (!s.empty()) size_ = fromPango(logical).size;
    // Clipped text keeps its lines whole; alignment then places the block within the width.
    if (bounded && mode == NSLineBreakByClipping) offsetX_ = (*width - size_.width) * alignmentFactor(alignment_);
}

TextLayout::~TextLayout() { textEngine().g_object_unref(layout_); }

std::shared_ptr<const TextLayout> TextLayout::make(const NSAttributedString& text, std::optional<double> width) {
    thread_local RecentCache<std::string, std::shared_ptr<const TextLayout>> cache(256);
    // The text is copied on a miss because the cached layout outlives the caller's object.
    return cache.find(cacheKey(text, width), [&] { return std::make_shared<const TextLayout>(text.copy(), width); });
}

std::vector<TextLayout::RunBox> TextLayout::runBoxes() const {
    std::vector<RunBox> boxes;
    PangoLayoutIter* iter = textEngine().pango_layout_get_iter(layout_);
    do {
        PangoLayoutRun* run = textEngine().pango_layout_iter_get_run_readonly(iter);
        // In a do-while loop, continue goes on to the condition, so the iterator still advances.
        if (!run) continue;  // the end of a line
        size_t offset = size_t(run->item->offset);
        // Finds the last run that starts at or before the offset: with starts 0, 5 and 9, offset 7
        // finds 9 and steps back to index 1.
        auto it = std::upper_bound(runStartBytes_.begin(), runStartBytes_.end(), offset);
        size_t index = it == runStartBytes_.begin() ? 0 : size_t(it - runStartBytes_.begin() - 1);
        PangoRectangle logical;
        textEngine().pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        NSRect rect = fromPango(logical);
        rect.origin.x += offsetX_;
        // Pango may split one attribute run, at a line wrap or a change of script or font. The
        // pieces are joined into one box, so a run wrapped over two lines gets a rectangle around
        // both.
        auto same = std::find_if(boxes.begin(), boxes.end(), [&](const RunBox& b) { return b.runIndex == index; });
        if (same == boxes.end()) {
            boxes.push_back({index, rect});
        } else {
            double x0 = std::min(NSMinX(same->rect), NSMinX(rect)), y0 = std::min(NSMinY(same->rect), NSMinY(rect));
            double x1 = std::max(NSMaxX(same->rect), NSMaxX(rect)), y1 = std::max(NSMaxY(same->rect), NSMaxY(rect));
            same->rect = {{x0, y0}, {x1 - x0, y1 - y0}};
        }
    } while (textEngine().pango_layout_iter_next_run(iter));
    textEngine().pango_layout_iter_free(iter);
    return boxes;
}

std::string TextLayout::runText(size_t runIndex) const {
    // An index out of range gives an empty string. The text is the run's full source, even where
    // the layout shows an ellipsis.
    if (runIndex >= runStartBytes_.size()) return {};
    return text_->string().substr(runStartBytes_[runIndex], runEndBytes_[runIndex] - runStartBytes_[runIndex]);
}
