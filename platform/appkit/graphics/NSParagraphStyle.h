/*
 * Carries two independent settings, the alignment and the line break mode, as a small mutable
 * object. The factory functions and the setters only store values; nothing here lays out text or
 * checks that the two settings suit each other.
 */
#pragma once
// How a paragraph of drawn text is aligned and broken into lines.
#include "platform/foundation/NSObject.h"

#include <memory>

enum NSTextAlignment : long {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentRight = 1,
    NSTextAlignmentCenter = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : long {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

class NSParagraphStyle : public NSObject {
public:
    // Natural alignment, word wrapping.
    static std::shared_ptr<NSParagraphStyle> defaultParagraphStyle() {
        // A new object for each call, so a caller may change the one it gets without altering the
        // defaults others see.
        return std::make_shared<NSParagraphStyle>();
    }
    static std::shared_ptr<NSParagraphStyle> withAlignment(NSTextAlignment alignment,
                                                           NSLineBreakMode mode = NSLineBreakByWordWrapping) {
        auto style = std::make_shared<NSParagraphStyle>();
        style->setAlignment(alignment);
        style->setLineBreakMode(mode);
        return style;
    }

    NSTextAlignment alignment() const { return alignment_; }
    void setAlignment(NSTextAlignment a) { alignment_ = a; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode m) { lineBreakMode_ = m; }

private:
    // defaultParagraphStyle() sets nothing itself and relies on these initial values.
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
};
