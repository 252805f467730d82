#pragma once
// A rectangle of a window's view tree: its frame in the superview, the subviews it owns, a tag,
// a hidden flag, autoresizing, layer backing and needs-display, and drawRect: for what it shows.
// A view owns its subviews; a subview knows its superview and window by plain pointers that the
// owner clears. Zero-size frames are fine everywhere. Main thread only.
#include "platform/appkit/NSResponder.h"
#include "platform/foundation/NSGeometry.h"

#include <memory>
#include <vector>

class CALayer;
class NSControl;
class NSGraphicsContext;
class NSWindow;

// Autoresizing: which of a view's margins and sizes follow its superview's size.
enum : unsigned long {
    NSViewNotSizable = 0,
    NSViewMinXMargin = 1,
    NSViewWidthSizable = 2,
    NSViewMaxXMargin = 4,
    NSViewMinYMargin = 8,
    NSViewHeightSizable = 16,
    NSViewMaxYMargin = 32,
};

class NSView : public NSResponder {
public:
    NSView() = default;
    explicit NSView(NSRect frame);  // initWithFrame:
    ~NSView() override;

    static void registerClass();

    // Frames are taken as given, except that negative or non-finite numbers become 0.
    NSRect frame() const { return frame_; }
    virtual void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);
    // The view's own coordinates: origin 0,0 and the frame's size.
    NSRect bounds() const { return {{0, 0}, frame_.size}; }

    NSView* superview() const { return superview_; }
    NSWindow* window() const { return window_; }
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    // Moves the view here from any superview it had; it keeps its frame.
    void addSubview(std::shared_ptr<NSView> view);
    void removeFromSuperview();
    bool isDescendantOf(const NSView* view) const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    // The view as a control, or nullptr: cheaper than a dynamic_cast on paths that walk many views.
    virtual NSControl* asControl() { return nullptr; }

    // -1 for a view that was given no tag.
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    // This view or the first in its subtree with the tag: depth first, in subview order, hidden
    // views included. nullptr when there is none.
    NSView* viewWithTag(long tag);

    unsigned long autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned long mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
    // Called after this view's size changed; resizes the subviews by their masks.
    virtual void resizeSubviewsWithOldSize(NSSize oldSize);
    // Follows the superview's size change by this view's mask. Where several parts of an axis are
    // flexible they share the change in proportion to their sizes, so proportional layouts scale.
    virtual void resizeWithOldSuperviewSize(NSSize oldSize);

    bool wantsLayer() const { return wantsLayer_; }
    void setWantsLayer(bool wants);
    // The layer of a layer-backed view, else nullptr.
    CALayer* layer() const { return layer_.get(); }

    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needs);
    void setNeedsDisplayInRect(NSRect) { setNeedsDisplay(true); }
    // What the view shows, in its own coordinates; the current graphics context is set up and
    // clipped to the view. Draws nothing by default.
    virtual void drawRect(NSRect dirtyRect);
    // Marks the view and its subviews as drawn; the window server draws from the view tree when it
    // shows the window. Subclasses may override it for their own purpose: the window's drawing
    // and screenshots never go through it.
    virtual void display();
    // What display() does, without the override: the subtree no longer needs display.
    void clearNeedsDisplayInSubtree();
    virtual bool isOpaque() const { return false; }
    virtual bool isFlipped() const { return false; }

    // Draws this view and its visible subviews into the context (which need not be current),
    // with this view's frame origin at the context's current origin: each view translated to its
    // place, clipped to its bounds (and to `rect`, in this view's coordinates), then drawRect:.
    void displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext* context);

    // Between this view's coordinates and another view's of the same tree; nullptr: the window's
    // (for a tree in no window, those its top view's frame is given in).
    NSPoint convertPointToView(NSPoint point, const NSView* view) const;
    NSPoint convertPointFromView(NSPoint point, const NSView* view) const;
    NSRect convertRectToView(NSRect rect, const NSView* view) const;
    NSRect convertRectFromView(NSRect rect, const NSView* view) const;

    // The deepest visible view under the point (given in the superview's coordinates), or nullptr.
    virtual NSView* hitTest(NSPoint pointInSuperview);
    // Whether a press here may drag a window that is movable by its background (controls say no).
    virtual bool mouseDownCanMoveWindow() const { return true; }

    // Hooks after the view joined another window or superview.
    virtual void viewDidMoveToWindow() {}
    virtual void viewDidMoveToSuperview() {}

    // Used by NSWindow for its content view.
    void setWindowOfTree(NSWindow* window);

private:
    void drawTree(NSRect dirtyRect, NSGraphicsContext& context);

    NSRect frame_{};
    NSView* superview_ = nullptr;
    NSWindow* window_ = nullptr;
    std::vector<std::shared_ptr<NSView>> subviews_;
    bool hidden_ = false;
    long tag_ = -1;
    unsigned long autoresizingMask_ = NSViewNotSizable;
    bool autoresizesSubviews_ = true;
    bool wantsLayer_ = false;
    std::shared_ptr<CALayer> layer_;
    bool needsDisplay_ = false;
};
