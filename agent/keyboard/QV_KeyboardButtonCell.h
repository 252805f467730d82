#pragma once
// The cell of every key button: a button cell that also knows whether its key is showing a
// modifier title (modifierState, written by QV_KeyboardButton), which the key's drawing uses to
// decide whether the key's picture shows, and the keyboard's appearance (written by the keyboard's
// controller). modifierState may be read from any thread, the appearance on the main thread only.
#include "agent/keyboard/QV_KeyboardAppearance.h"
#include "platform/appkit/NSButtonCell.h"
#include "platform/appkit/graphics/KeptLayer.h"

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

class QV_KeyboardButtonCell : public NSButtonCell {
public:
    QV_KeyboardButtonCell() = default;

    static void registerClass();

    // None (reads as 0) or 0: the regular title shows; 1: a modifier title shows.
    std::optional<long> modifierState() const;
    void setModifierState(std::optional<long> state);

    // The theme and title scale the key is drawn with; a change redraws the key.
    const QV_KeyboardAppearance& appearance() const { return appearance_; }
    void setAppearance(const QV_KeyboardAppearance& appearance);

    // Starts with no modifierState.
    void awakeFromNib() override;

    // The key's own look (QV_KeyboardButtonCellDrawing.cpp): no bezel below 5 points of height;
    // no picture while a modifier title other than " " shows. The standard theme's title is always
    // white; high contrast has near-black keys with white titles and 2-point white outlines, an
    // amber face with a black title while on, and a held key white with a black title and picture.
    // Titles are drawn at the appearance's scale, as far as they fit on one line in the key.
    // A key whose look held still for its last draws keeps its whole face as pixels and
    // composites them again; any change of the cell forgets them.
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    bool keepsFace() const { return face_ && face_->holdsPixels(); }
    void drawBezelWithFrame(NSRect frame, NSView* controlView) override;
    void drawImage(NSImage* image, NSRect frame, NSView* controlView) override;
    NSRect drawTitle(const NSAttributedString& title, NSRect frame, NSView* controlView) override;

protected:
    void changed() override;

private:
    // The bezel's layers as drawn into the current context: on is the button's state, pressed its
    // highlight.
    static void drawBezel(NSRect frame, bool on, bool pressed);
    static void drawHighContrastBezel(NSRect frame, bool on, bool pressed);
    // High contrast draws titles and pictures dark on a light face: a held key, or one that is on.
    bool drawsDarkOnLight() const;

    // Whether the key's look depends on modifierState (see drawImage).
    bool picturesHideBehindModifierTitles() const;

    static constexpr long kNoState = std::numeric_limits<long>::min();
    // Atomic rather than locked: every key is told of every modifier change.
    std::atomic<long> modifierState_{kNoState};
    // The draws since the look last changed, and the face as last drawn (made at the first draw
    // that keeps one). The first draws of a look are direct: a latch redraws the keys whose title
    // changes twice (the first draw makes the title white, which marks the key once more), and a
    // face the next latch throws away would cost more to keep than to draw. Next to the modifier
    // state, as a latch changes both in every key.
    static constexpr int kDirectDraws = 2;
    int drawsSinceChanged_ = 0;
    std::unique_ptr<KeptLayer> face_;
    QV_KeyboardAppearance appearance_;
};
