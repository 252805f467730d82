#pragma once
// A button: push, toggle (on/off), switch (check box) or radio, with a title, an alternate title,
// an image, a border and a continuous mode that repeats the action while held. The properties
// live in its NSButtonCell (a subclass of it when the interface description names one).
// Main thread only.
#include "platform/appkit/NSButtonCell.h"
#include "platform/appkit/NSControl.h"

#include <memory>
#include <string>

class NSButton : public NSControl {
public:
    NSButton();
    explicit NSButton(NSRect frame);  // initWithFrame:

    static void registerClass();

    // The cell as a button cell (never nullptr).
    NSButtonCell* buttonCell() const { return buttonCell_; }
    // Only a button cell is taken; anything else is ignored.
    void setCell(std::shared_ptr<NSCell> cell) override;

    std::string title() const { return buttonCell_->title(); }
    void setTitle(std::string title) { buttonCell_->setTitle(std::move(title)); }
    const std::string& alternateTitle() const { return buttonCell_->alternateTitle(); }
    void setAlternateTitle(std::string title) { buttonCell_->setAlternateTitle(std::move(title)); }
    std::shared_ptr<NSAttributedString> attributedTitle() const { return buttonCell_->attributedTitle(); }
    void setAttributedTitle(std::shared_ptr<NSAttributedString> title);
    const std::shared_ptr<NSImage>& image() const { return buttonCell_->image(); }
    void setImage(std::shared_ptr<NSImage> image) { buttonCell_->setImage(std::move(image)); }
    const std::shared_ptr<NSImage>& alternateImage() const { return buttonCell_->alternateImage(); }
    void setAlternateImage(std::shared_ptr<NSImage> image) { buttonCell_->setAlternateImage(std::move(image)); }
    NSCellImagePosition imagePosition() const { return buttonCell_->imagePosition(); }
    void setImagePosition(NSCellImagePosition position) { buttonCell_->setImagePosition(position); }

    NSButtonType buttonType() const { return buttonCell_->buttonType(); }
    void setButtonType(NSButtonType type) { buttonCell_->setButtonType(type); }
    bool isBordered() const { return buttonCell_->isBordered(); }
    void setBordered(bool bordered) { buttonCell_->setBordered(bordered); }
    long bezelStyle() const { return buttonCell_->bezelStyle(); }
    void setBezelStyle(long style) { buttonCell_->setBezelStyle(style); }
    // highlight:: shows the button pressed (or not) without any action.
    void highlight(bool flag) { buttonCell_->setHighlighted(flag); }
    bool isHighlighted() const { return buttonCell_->isHighlighted(); }

    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }

    // setPeriodicDelay:interval: of the cell.
    void setPeriodicDelay(float delay, float interval) { buttonCell_->setPeriodicDelay(delay, interval); }
    void getPeriodicDelay(float* delay, float* interval) const { buttonCell_->getPeriodicDelay(delay, interval); }

private:
    NSButtonCell* buttonCell_ = nullptr;  // the control's cell
    std::string keyEquivalent_;
};
