#pragma once
// What a control shows and holds: its value (text or number), state, enabled and highlighted
// flags, tag, image, target and action. A control draws through its cell; a matrix holds many.
// Every setter marks the control view as needing display only when the value really changes.
// Main thread only.
#include "platform/appkit/graphics/NSParagraphStyle.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class NSAttributedString;
class NSFont;
class NSImage;
class NSView;

enum NSCellStateValue : long { NSMixedState = -1, NSOffState = 0, NSOnState = 1 };

class NSCell : public NSObject {
public:
    NSCell();
    explicit NSCell(std::string title);  // initTextCell:

    static void registerClass();

    // The value as text and as numbers: a text value reads as a number from its start, a number
    // as text in its shortest form.
    std::string stringValue() const;
    virtual void setStringValue(std::string value);
    double doubleValue() const;
    virtual void setDoubleValue(double value);
    float floatValue() const { return float(doubleValue()); }
    int intValue() const;
    long integerValue() const { return intValue(); }
    const Value& objectValue() const { return value_; }
    virtual void setObjectValue(Value value);

    // A text cell's title is its string value; button cells keep a title of their own.
    virtual std::string title() const { return stringValue(); }
    virtual void setTitle(std::string title) { setStringValue(std::move(title)); }

    // On or off: any value other than 0 is on.
    long state() const { return state_; }
    virtual void setState(long state);
    // The state a click moves to: off -> on -> off.
    long nextState() const { return state_ == NSOffState ? NSOnState : NSOffState; }
    void setNextState() { setState(nextState()); }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

    const std::shared_ptr<NSImage>& image() const { return image_; }
    virtual void setImage(std::shared_ptr<NSImage> image);

    const std::shared_ptr<NSFont>& font() const { return font_; }
    void setFont(std::shared_ptr<NSFont> font);
    NSTextAlignment alignment() const { return alignment_; }
    void setAlignment(NSTextAlignment alignment);

    // A matrix's cells send their own action; a control's cell leaves it to the control.
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }

    // The view the cell draws in (not owned).
    NSView* controlView() const { return controlView_; }
    void setControlView(NSView* view) { controlView_ = view; }

    // Draws the cell in the current context: the bezel or border, then the interior.
    virtual void drawWithFrame(NSRect cellFrame, NSView* controlView);
    // Draws the value (a text cell: its text, in the font and alignment).
    virtual void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView);

protected:
    // Marks the control view as needing display (called when something visible changed); a cell
    // that keeps its drawing forgets it here.
    virtual void changed();

private:
    Value value_;
    long state_ = NSOffState;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool bordered_ = false;
    bool continuous_ = false;
    long tag_ = 0;
    std::shared_ptr<NSImage> image_;
    std::shared_ptr<NSFont> font_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    std::weak_ptr<NSObject> target_;
    std::string action_;
    NSView* controlView_ = nullptr;
};
