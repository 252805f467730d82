#pragma once
// The cell of a button: its type (push, toggle, switch, radio...), title and alternate title,
// image, border, and the periodic delay and interval at which a continuous button repeats its
// action while held. Drawing goes bezel, image, title; subclasses replace any of the three.
// Main thread only.
#include "platform/appkit/NSCell.h"

#include <memory>
#include <string>
#include <string_view>

class NSAttributedString;

enum NSButtonType : long {
    NSMomentaryLightButton = 0,
    NSPushOnPushOffButton = 1,
    NSToggleButton = 2,
    NSSwitchButton = 3,
    NSRadioButton = 4,
    NSMomentaryChangeButton = 5,
    NSOnOffButton = 6,
    NSMomentaryPushInButton = 7,
};

enum NSCellImagePosition : long {
    NSNoImage = 0,
    NSImageOnly = 1,
    NSImageLeft = 2,
    NSImageRight = 3,
    NSImageBelow = 4,
    NSImageAbove = 5,
    NSImageOverlaps = 6,
};

class NSButtonCell : public NSCell {
public:
    NSButtonCell();
    explicit NSButtonCell(std::string title);  // initTextCell:

    static void registerClass();

    std::string title() const override { return title_; }
    void setTitle(std::string title) override;
    // Whether the title is this text, without a copy of it. Titles are a few bytes: a loop beats
    // a call of memcmp, and a key asks on every modifier change.
    bool titleIs(std::string_view text) const {
        if (text.size() != title_.size()) return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != title_[i]) return false;
        return true;
    }
    const std::string& alternateTitle() const { return alternateTitle_; }
    void setAlternateTitle(std::string title);
    const std::shared_ptr<NSImage>& alternateImage() const { return alternateImage_; }
    void setAlternateImage(std::shared_ptr<NSImage> image);
    NSCellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(NSCellImagePosition position);

    // The title with the cell's font, alignment and colour, or what setAttributedTitle gave
    // (until the title text changes).
    std::shared_ptr<NSAttributedString> attributedTitle() const;
    // Takes the text as the title and keeps its attributes; an equal string with equal
    // attributes changes nothing (a cell may do this on every draw).
    void setAttributedTitle(std::shared_ptr<NSAttributedString> title);

    NSButtonType buttonType() const { return buttonType_; }
    // A check box or radio button draws no bezel and puts its title at the left, after its mark.
    void setButtonType(NSButtonType type);
    // True for the types whose click flips the state (push on/off, toggle, switch, radio, on/off).
    bool togglesState() const;
    long bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(long style) { bezelStyle_ = style; }

    // setPeriodicDelay:interval:: how long a continuous button waits after the press before it
    // repeats, then between repeats, in seconds. What a held button cannot honour is clamped: an
    // interval below kMinimumPeriodicInterval (zero included) repeats at that floor, so a tiny
    // interval cannot flood the run loop or whatever the action posts; a delay or interval that is
    // negative or not a number, and a delay that is infinite or above kMaximumPeriodicDelay, mean
    // the button does not repeat at all (the delay reads as infinity; the press still acts once).
    static constexpr float kMinimumPeriodicInterval = 0.02f;
    static constexpr float kMaximumPeriodicDelay = 3600.0f;
    void setPeriodicDelay(float delay, float interval);
    void getPeriodicDelay(float* delay, float* interval) const;

    // Greys of the drawing: a disabled button keeps its shape but loses contrast against the window.
    static constexpr double kOutlineWhite = 0.5;
    static constexpr double kMarkWhite = 0.2;  // check marks, radio dots, pop-up arrows
    static constexpr double kDisabledFaceWhite = 0.92;
    static constexpr double kDisabledOutlineWhite = 0.75;
    static constexpr double kDisabledMarkWhite = 0.65;

    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;
    // drawBezelWithFrame:inView:: the button's border and face (a bordered button only).
    virtual void drawBezelWithFrame(NSRect frame, NSView* controlView);
    // drawImage:withFrame:inView:: the image, scaled down to fit and centred.
    virtual void drawImage(NSImage* image, NSRect frame, NSView* controlView);
    // drawTitle:withFrame:inView:: the title centred vertically in the frame; returns where it went.
    virtual NSRect drawTitle(const NSAttributedString& title, NSRect frame, NSView* controlView);

private:
    // The title and image that show now (a toggle shows its alternates while on).
    bool showsAlternate() const;
    // The box of a check box (a check mark while on) or the circle of a radio button (a dot).
    void drawMark(NSRect mark, bool flipped);

    std::string title_;
    std::string alternateTitle_;
    std::shared_ptr<NSImage> alternateImage_;
    std::shared_ptr<NSAttributedString> attributedTitle_;
    NSCellImagePosition imagePosition_ = NSImageOverlaps;
    NSButtonType buttonType_ = NSMomentaryPushInButton;
    long bezelStyle_ = 1;
    float periodicDelay_ = 0.4f;
    float periodicInterval_ = 0.075f;
};
