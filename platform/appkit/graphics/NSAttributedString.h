#pragma once
// A string with attributes over ranges of it (font, foreground colour, paragraph style), measured
// and drawn in the current graphics context. Ranges count UTF-16 units, as the platform's strings
// do; the text itself is UTF-8. Attributes that drawing does not know are kept and ignored.
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSFont.h"
#include "platform/appkit/graphics/NSParagraphStyle.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRange.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view NSFontAttributeName = "NSFont";
inline constexpr std::string_view NSForegroundColorAttributeName = "NSColor";
inline constexpr std::string_view NSParagraphStyleAttributeName = "NSParagraphStyle";

using NSStringAttributes = std::map<std::string, std::shared_ptr<NSObject>, std::less<>>;

// The attributes text is drawn with when a range leaves them out: the system font of 12 points,
// black, natural alignment with word wrapping.
struct ResolvedTextAttributes {
    std::shared_ptr<NSFont> font;
    std::shared_ptr<NSColor> color;
    std::shared_ptr<NSParagraphStyle> paragraphStyle;
    static ResolvedTextAttributes from(const NSStringAttributes& attributes);
};

class NSAttributedString : public NSObject {
public:
    struct Run {
        NSRange range;
        NSStringAttributes attributes;
    };

    explicit NSAttributedString(std::string string = {}, NSStringAttributes attributes = {});

    const std::string& string() const { return string_; }
    size_t length() const { return length_; }  // in UTF-16 units
    // Consecutive runs covering the whole string (none for an empty string).
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a UTF-16 index; empty past the end.
    NSStringAttributes attributesAtIndex(size_t index) const;

    std::shared_ptr<NSAttributedString> copy() const;
    std::shared_ptr<class NSMutableAttributedString> mutableCopy() const;

    // The size of the text laid out on unlimited width (lines broken only at line breaks).
    NSSize size() const;
    // The size of the text laid out within the width of `size`.
    NSRect boundingRectWithSize(NSSize size) const;
    // Draws the text with its top-left corner at the top-left of the rectangle, wrapped to its
    // width, aligned by the paragraph style and clipped to the rectangle. An empty rectangle
    // draws nothing.
    void drawInRect(NSRect rect) const;
    // Draws on unlimited width with the text's bottom-left (top-left in a flipped context) at the point.
    void drawAtPoint(NSPoint point) const;

protected:
    void mergeRuns();
    std::string string_;
    size_t length_ = 0;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;

    // Ranges reaching past the end are cut at the end.
    void addAttribute(std::string_view name, std::shared_ptr<NSObject> value, NSRange range);
    void addAttributes(const NSStringAttributes& attributes, NSRange range);
    void removeAttribute(std::string_view name, NSRange range);
    void setAttributes(const NSStringAttributes& attributes, NSRange range);
    // Attribute fixing has nothing to repair here (fonts are substituted at drawing time).
    void fixAttributesInRange(NSRange) {}

private:
    template <class Edit>
    void editRange(NSRange range, Edit edit);
};

// Plain strings measured and drawn with one set of attributes.
NSSize sizeWithAttributes(std::string_view string, const NSStringAttributes& attributes);
void drawInRectWithAttributes(std::string_view string, NSRect rect, const NSStringAttributes& attributes);
void drawAtPointWithAttributes(std::string_view string, NSPoint point, const NSStringAttributes& attributes);
