/*
 * Keeps UTF-8 text together with attribute runs whose ranges count UTF-16 units, and measures and
 * draws it through TextLayout. The constructor cleans the text, counts its units and lays one run
 * over all of it. The attribute edits go through editRange, which splits runs at the edges of the
 * range, changes those inside and merges equal neighbours, so the runs stay in order and cover the
 * text without gaps. Drawing needs a current graphics context and is skipped without one.
 */
#include "platform/appkit/graphics/NSAttributedString.h"

#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/appkit/graphics/TextLayout.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>

namespace {
// UTF-16 units of valid UTF-8 text: one per character, two beyond the basic plane.
size_t utf16Length(std::string_view s) {
    size_t units = 0;
    for (unsigned char c : s) {
        // Continuation bytes add nothing, so a character is counted at its lead byte. A two-byte
        // character gives 1 unit; a four-byte one, whose lead byte is 0xF0 or above, gives 2, its
        // surrogate pair.
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Text from outside may be malformed; drawing and ranges need well-formed UTF-8 without NUL (which
// would end the text for the text engine). Each byte where no such character starts becomes U+FFFD.
std::string wellFormed(std::string s) {
    // NUL is valid UTF-8, so it needs its own search.
    if (Utf8::isValid(s) && s.find('\0') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t at = 0; at < s.size();) {
        auto point = Utf8::decodeAt(s, at);
        if (point && point->value != 0) {
            out.append(s, at, point->length);
            at += point->length;
        } else {
            Utf8::append(out, 0xFFFD);
            // Moves on by a single byte, so decoding can resume at the next good character and the
            // loop always ends.
            ++at;
        }
    }
    return out;
}

template <class T>
std::shared_ptr<T> attribute(const NSStringAttributes& attributes, std::string_view name) {
    auto it = attributes.find(name);
    // A value of another type than T gives null, just like a missing name, so the caller's default
    // applies to both.
    return it == attributes.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
}
}  // namespace

// Font, colour and paragraph style each fall back on their own, so a string with only a colour
// still gets the 12-point system font.
ResolvedTextAttributes ResolvedTextAttributes::from(const NSStringAttributes& attributes) {
    ResolvedTextAttributes r;
    r.font = attribute<NSFont>(attributes, NSFontAttributeName);
    if (!r.font) r.font = NSFont::systemFontOfSize(12.0);
    r.color = attribute<NSColor>(attributes, NSForegroundColorAttributeName);
    if (!r.color) r.color = NSColor::blackColor();
    r.paragraphStyle = attribute<NSParagraphStyle>(attributes, NSParagraphStyleAttributeName);
    if (!r.paragraphStyle) r.paragraphStyle = NSParagraphStyle::defaultParagraphStyle();
    return r;
}

NSAttributedString::NSAttributedString(std::string string, NSStringAttributes attributes)
    : string_(wellFormed(std::move(string))), length_(utf16Length(string_)) {
    // Empty text gets no run, so the attributes passed with it are dropped.
    if (length_ > 0) runs_.push_back({{0, length_}, std::move(attributes)});
}

// The index counts UTF-16 units, not bytes. At or past the end no run matches and the result is
// empty.
NSStringAttributes NSAttributedString::attributesAtIndex(size_t index) const {
    for (const Run& run : runs_)
        if (index >= run.range.location && index < NSMaxRange(run.range)) return run.attributes;
    return {};
}

// The attribute maps are copied but the objects they point to are shared, so later edits of runs
// in one string do not reach the other.
std::shared_ptr<NSAttributedString> NSAttributedString::copy() const {
    auto out = std::make_shared<NSAttributedString>();
    out->string_ = string_;
    out->length_ = length_;
    out->runs_ = runs_;
    return out;
}

std::shared_ptr<NSMutableAttributedString> NSAttributedString::mutableCopy() const {
    auto out = std::make_shared<NSMutableAttributedString>();
    out->string_ = string_;
    out->length_ = length_;
    out->runs_ = runs_;
    return out;
}

// Relies on the runs being in order and adjacent: joining two only adds their lengths. Runs are
// moved out of runs_, which is why it is replaced at the end.
void NSAttributedString::mergeRuns() {
    std::vector<Run> merged;
    for (Run& run : runs_) {
        if (run.range.length == 0) continue;
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().range.length += run.range.length;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

NSSize NSAttributedString::size() const { return TextLayout::make(*this, std::nullopt)->size(); }

NSRect NSAttributedString::boundingRectWithSize(NSSize size) const {
    std::optional<double> width;
    // A width of zero or less means no width limit; the height given is never used.
    if (size.width > 0) width = size.width;
    return {{0, 0}, TextLayout::make(*this, width)->size()};
}

void NSAttributedString::drawInRect(NSRect rect) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context || NSIsEmptyRect(rect) || length_ == 0) return;
    context->drawText(*this, *TextLayout::make(*this, rect.size.width), rect, true);
}

void NSAttributedString::drawAtPoint(NSPoint point) const {
    auto* context = NSGraphicsContext::currentContext();
    if (!context || length_ == 0) return;
    auto layout = TextLayout::make(*this, std::nullopt);
    // The rectangle starts at the point and takes the size of the layout, made here without a
    // width limit.
    context->drawText(*this, *layout, {point, layout->size()}, false);
}

template <class Edit>
void NSMutableAttributedString::editRange(NSRange range, Edit edit) {
    size_t begin = std::min(range.location, length_);
    // A length such as the largest size_t makes location + length wrap round to below location;
    // that is taken to mean up to the end of the text. With 10 units, location 4 and that length,
    // the sum wraps to 3 and end becomes 10.
    size_t end = std::min(NSMaxRange(range) < range.location ? length_ : NSMaxRange(range), length_);
    if (begin >= end) return;
    // Split the runs at both ends of the range, then edit the runs inside it.
    std::vector<Run> split;
    for (Run& run : runs_) {
        size_t a = run.range.location, b = NSMaxRange(run.range);
        // The cuts must come in ascending order, because a moves up to each one. A run 0-10 edited
        // over 3-6 becomes 0-3, 3-6 and 6-10; a run that neither cut falls inside passes through
        // whole.
        for (size_t cut : {begin, end}) {
            if (cut > a && cut < b) {
                // Copies the attributes, since the rest of the run still needs them; only the last
                // piece may take them by move.
                split.push_back({{a, cut - a}, run.attributes});
                a = cut;
            }
        }
        split.push_back({{a, b - a}, std::move(run.attributes)});
    }
    // After the split a run lies wholly inside the range or wholly outside it, so comparing its
    // two ends is enough.
    for (Run& run : split)
        if (run.range.location >= begin && NSMaxRange(run.range) <= end) edit(run.attributes);
    runs_ = std::move(split);
    // Joins pieces again where the edit made no difference, so repeated edits do not pile up runs.
    mergeRuns();
}

void NSMutableAttributedString::addAttribute(std::string_view name, std::shared_ptr<NSObject> value, NSRange range) {
    // The edit may run once for each of several runs, so the value is copied, not moved; those
    // runs then share one object.
    editRange(range, [&](NSStringAttributes& attributes) { attributes[std::string(name)] = value; });
}

void NSMutableAttributedString::addAttributes(const NSStringAttributes& added, NSRange range) {
    editRange(range, [&](NSStringAttributes& attributes) {
        // Names already present are overwritten and the others kept, unlike setAttributes, which
        // replaces the whole map.
        for (const auto& [name, value] : added) attributes[name] = value;
    });
}

void NSMutableAttributedString::removeAttribute(std::string_view name, NSRange range) {
    editRange(range, [&](NSStringAttributes& attributes) {
        if (auto it = attributes.find(name); it != attributes.end()) attributes.erase(it);
    });
}

void NSMutableAttributedString::setAttributes(const NSStringAttributes& replaced, NSRange range) {
    editRange(range, [&](NSStringAttributes& attributes) { attributes = replaced; });
}

// Builds a temporary attributed string, as the two drawing functions below do, so plain text gets
// the same cleaning and default attributes.
NSSize sizeWithAttributes(std::string_view string, const NSStringAttributes& attributes) {
    return NSAttributedString(std::string(string), attributes).size();
}

void drawInRectWithAttributes(std::string_view string, NSRect rect, const NSStringAttributes& attributes) {
    NSAttributedString(std::string(string), attributes).drawInRect(rect);
}

void drawAtPointWithAttributes(std::string_view string, NSPoint point, const NSStringAttributes& attributes) {
    NSAttributedString(std::string(string), attributes).drawAtPoint(point);
}
