#pragma once
// A line of text: a label or an editable field, with its text colour and optional background.
// Main thread only.
#include "platform/appkit/NSControl.h"

#include <memory>

class NSColor;

class NSTextField : public NSControl {
public:
    NSTextField();
    explicit NSTextField(NSRect frame);  // initWithFrame:

    static void registerClass();

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool bezeled);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    const std::shared_ptr<NSColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<NSColor> color);
    const std::shared_ptr<NSColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<NSColor> color);

    void drawRect(NSRect dirtyRect) override;

    // A label takes no pointer input; an editable field has no text editing here.
    void mouseDown(NSEvent*) override {}
    void mouseUp(NSEvent*) override {}

private:
    bool editable_ = true;
    bool selectable_ = true;
    bool bezeled_ = true;
    bool drawsBackground_ = false;
    std::shared_ptr<NSColor> textColor_;
    std::shared_ptr<NSColor> backgroundColor_;
};
