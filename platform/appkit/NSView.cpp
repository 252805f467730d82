/*
 * Maintains the view tree and carries geometry, drawing and hit testing through it. Adding or
 * removing a subview updates its superview, next responder and window together, and the window
 * pointer is passed down the whole subtree. Drawing walks subviews first to last and hit testing
 * last to first, so the view drawn on top is the first to be hit. Each frame is given in the
 * superview's coordinates, so conversions climb to the top view and come down again.
 */
#include "platform/appkit/NSView.h"

#include "platform/appkit/CALayer.h"
#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/graphics/NSGraphics.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

NSView::NSView(NSRect frame) : frame_(usableFrame(frame)) {}

NSView::~NSView() {
    // Subviews are shared and may outlive this view, so the plain pointers that lead back to it
    // are cleared.
    for (auto& subview : subviews_) {
        subview->superview_ = nullptr;
        subview->setNextResponder(nullptr);
        subview->setWindowOfTree(nullptr);
    }
}

void NSView::registerClass() { ClassBuilder<NSView>("NSView", "NSResponder"); }

void NSView::setFrame(NSRect frame) {
    // Done before the comparison, since a NaN never equals itself and would make every such call
    // look like a change.
    frame = usableFrame(frame);
    if (frame == frame_) return;
    NSSize oldSize = frame_.size;
    frame_ = frame;
    // Runs after frame_ is stored, because subviews read the new size from their superview. A mere
    // move needs no resizing, as their frames are relative to this view.
    if (oldSize != frame_.size && autoresizesSubviews_) resizeSubviewsWithOldSize(oldSize);
    setNeedsDisplay(true);
}

void NSView::setFrameOrigin(NSPoint origin) { setFrame({origin, frame_.size}); }

void NSView::setFrameSize(NSSize size) { setFrame({frame_.origin, size}); }

void NSView::resizeSubviewsWithOldSize(NSSize oldSize) {
    // A subview's resizing may add or remove views; walk a copy.
    auto subviews = subviews_;
    for (auto& subview : subviews) subview->resizeWithOldSuperviewSize(oldSize);
}

namespace {

// One axis of autoresizing: the margin before, the size and the margin after share the change of
// the superview's length among those that are flexible, in proportion to their lengths (evenly
// when they are all zero).
void resizeAxis(double& origin, double& length, double oldSuperLength, double newSuperLength, bool minFlexible,
                bool sizeFlexible, bool maxFlexible) {
    double delta = newSuperLength - oldSuperLength;
    if (delta == 0 || !(minFlexible || sizeFlexible || maxFlexible)) return;
    // Worked example: origin 10 and length 80 in 100, all parts flexible, growing to 200. The
    // change of 100 is shared 10, 80 and 10, giving origin 20, length 160 and a margin of 20 after
    // it.
    double before = origin, after = oldSuperLength - origin - length;
    // A view that sticks out of its superview has a negative margin; absolute lengths keep the
    // weights from cancelling each other.
    double parts[3] = {minFlexible ? std::fabs(before) : 0, sizeFlexible ? std::fabs(length) : 0,
                       maxFlexible ? std::fabs(after) : 0};
    double total = parts[0] + parts[1] + parts[2];
    int flexibleCount = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
    auto share = [&](int i, bool flexible) {
        if (!flexible) return 0.0;
        return total > 0 ? delta * parts[i] / total : delta / flexibleCount;
    };
    origin += share(0, minFlexible);
    // The share of the margin after is not stored anywhere: it is what remains once origin and
    // length are set.
    length = std::max(0.0, length + share(1, sizeFlexible));
}

}  // namespace

void NSView::resizeWithOldSuperviewSize(NSSize oldSize) {
    if (!superview_ || autoresizingMask_ == NSViewNotSizable) return;
    NSSize newSize = superview_->frame().size;
    NSRect f = frame_;
    unsigned long m = autoresizingMask_;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, m & NSViewMinXMargin, m & NSViewWidthSizable,
               m & NSViewMaxXMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, m & NSViewMinYMargin,
               m & NSViewHeightSizable, m & NSViewMaxYMargin);
    // Going through setFrame() lets the change travel on to this view's own subviews.
    setFrame(f);
}

void NSView::addSubview(std::shared_ptr<NSView> view) {
    // Adding an ancestor would close a loop of owning pointers, and the recursive walks over the
    // tree would not end.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // Keeps the view in one subview list at a time. Adding it again to the same superview moves it
    // to the end, which is on top.
    view->removeFromSuperview();
    view->superview_ = this;
    view->setNextResponder(this);
    subviews_.push_back(view);
    view->setWindowOfTree(window_);
    view->viewDidMoveToSuperview();
    setNeedsDisplay(true);
}

void NSView::removeFromSuperview() {
    if (!superview_) return;
    // Comes first, while the view is still linked into its tree and window.
    NSControl::cancelTrackingInside(this);
    NSView* oldSuperview = superview_;
    auto& siblings = oldSuperview->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    // The superview's list may hold the last reference, and erasing it would destroy this view in
    // the middle of the method.
    std::shared_ptr<NSView> keepAlive = it != siblings.end() ? *it : nullptr;
    if (it != siblings.end()) siblings.erase(it);
    superview_ = nullptr;
    setNextResponder(nullptr);
    setWindowOfTree(nullptr);
    viewDidMoveToSuperview();
    // The old superview is marked, as the area uncovered is its to redraw and this view no longer
    // has a window to notify.
    oldSuperview->setNeedsDisplay(true);
}

bool NSView::isDescendantOf(const NSView* view) const {
    for (const NSView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void NSView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) NSControl::cancelTrackingInside(this);
    // Hiding or showing changes what is seen of the superview and siblings, so the redraw starts
    // one level up.
    if (superview_) superview_->setNeedsDisplay(true);
    else setNeedsDisplay(true);
}

bool NSView::isHiddenOrHasHiddenAncestor() const {
    for (const NSView* v = this; v; v = v->superview_)
        if (v->hidden_) return true;
    return false;
}

NSView* NSView::viewWithTag(long tag) {
    if (tag_ == tag) return this;
    for (auto& subview : subviews_)
        if (NSView* found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

void NSView::setWantsLayer(bool wants) {
    wantsLayer_ = wants;
    // Asking again keeps the existing layer and its settings; turning layers off discards it.
    if (wants && !layer_) layer_ = std::make_shared<CALayer>();
    if (!wants) layer_.reset();
}

void NSView::setNeedsDisplay(bool needs) {
    needsDisplay_ = needs;
    // Only a request to draw reaches the window; clearing the flag stays local to this view.
    if (needs && window_) window_->setViewsNeedDisplay(true);
}

void NSView::drawRect(NSRect) {}

void NSView::display() { clearNeedsDisplayInSubtree(); }

void NSView::clearNeedsDisplayInSubtree() {
    needsDisplay_ = false;
    for (auto& subview : subviews_) subview->clearNeedsDisplayInSubtree();
}

void NSView::displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext* context) {
    if (!context) return;
    NSGraphicsContext::CurrentScope scope(sharedFrom(context));
    context->save();
    // The rectangle is cut to the bounds, so one that lies wholly outside reaches drawTree() empty
    // and drawRect() is skipped.
    drawTree(NSIntersectionRect(rect, bounds()), *context);
    context->restore();
}

void NSView::drawTree(NSRect dirtyRect, NSGraphicsContext& context) {
    if (hidden_) return;
    // Cleared first, so that what the drawing itself marks is drawn next time.
    needsDisplay_ = false;
    NSRect own = bounds();
    context.save();
    if (isFlipped()) {
        // Moves the origin to the top edge and turns y downwards: in a flipped view 100 high, y 10
        // lands at 90 in unflipped coordinates.
        context.translateBy(0, own.size.height);
        context.scaleBy(1, -1);
        context.setFlipped(true);
    }
    if (!NSIsEmptyRect(dirtyRect)) {
        // This inner save confines the clip and whatever state drawRect() sets, so neither leaks
        // into the subviews.
        context.save();
        NSRectClip(own);
        drawRect(dirtyRect);
        context.restore();
    }
    // A layer that does not mask to its bounds lets its subviews draw outside them.
    bool clipSubviews = !(layer_ && !layer_->masksToBounds());
    if (clipSubviews) NSRectClip(own);
    for (auto& subview : subviews_) {
        NSRect sub = subview->frame();
        // Without clipping, a subview may lie outside the dirty rectangle's reach, so it is drawn
        // whole.
        NSRect subDirty = subview->bounds();
        if (clipSubviews) {
            NSRect visible = NSIntersectionRect(dirtyRect, sub);
            if (NSIsEmptyRect(visible)) continue;
            // Shifts the visible part into the subview's coordinates. For a dirty area of 50 by 50
            // at 0,0 and a 40 by 40 subview at 30,20, the visible part is 20 by 30 at 30,20 and
            // becomes 0,0 with the same size.
            subDirty = {{visible.origin.x - sub.origin.x, visible.origin.y - sub.origin.y}, visible.size};
        }
        context.save();
        context.translateBy(sub.origin.x, sub.origin.y);
        subview->drawTree(subDirty, context);
        context.restore();
    }
    context.restore();
}

namespace {

// One step up the tree: a point in `view` to its superview's coordinates, and back.
NSPoint toSuperview(const NSView& view, NSPoint p) {
    // The flip uses the view's own height, so it comes before the frame origin is added;
    // fromSuperview() undoes the two steps in reverse order.
    if (view.isFlipped()) p.y = view.bounds().size.height - p.y;
    return {p.x + view.frame().origin.x, p.y + view.frame().origin.y};
}

NSPoint fromSuperview(const NSView& view, NSPoint p) {
    p = {p.x - view.frame().origin.x, p.y - view.frame().origin.y};
    if (view.isFlipped()) p.y = view.bounds().size.height - p.y;
    return p;
}

NSPoint toTop(const NSView* view, NSPoint p) {
    for (; view; view = view->superview()) {
        // The top view's frame is its place in the window (a content view sits at 0,0).
        p = toSuperview(*view, p);
    }
    return p;
}

NSPoint fromTop(const NSView* view, NSPoint p) {
    if (!view) return p;
    // The recursion reaches the top view first and converts on the way back, so each ancestor's
    // step is applied before its child's.
    return fromSuperview(*view, fromTop(view->superview(), p));
}

}  // namespace

NSPoint NSView::convertPointToView(NSPoint point, const NSView* view) const {
    return fromTop(view, toTop(this, point));
}

NSPoint NSView::convertPointFromView(NSPoint point, const NSView* view) const {
    return fromTop(this, toTop(view, point));
}

NSRect NSView::convertRectToView(NSRect rect, const NSView* view) const {
    NSPoint a = convertPointToView(rect.origin, view);
    NSPoint b = convertPointToView({NSMaxX(rect), NSMaxY(rect)}, view);
    // A flipped view between the two swaps which corner is lower, so the rectangle is rebuilt from
    // both converted corners instead of moving its origin.
    return rectSpanning(a, b);
}

NSRect NSView::convertRectFromView(NSRect rect, const NSView* view) const {
    NSPoint a = convertPointFromView(rect.origin, view);
    NSPoint b = convertPointFromView({NSMaxX(rect), NSMaxY(rect)}, view);
    return rectSpanning(a, b);
}

NSView* NSView::hitTest(NSPoint pointInSuperview) {
    // A point outside the frame ends the search here, even if a subview extends beyond this view
    // and is drawn there.
    if (hidden_ || !NSPointInRect(pointInSuperview, frame_)) return nullptr;
    NSPoint local = fromSuperview(*this, pointInSuperview);
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(local)) return hit;
    return this;
}

void NSView::setWindowOfTree(NSWindow* window) {
    // Stopping here skips the subtree too, which relies on every subview sharing its superview's
    // window.
    if (window_ == window) return;
    // Tracking is cancelled while window_ still points at the window being left.
    if (window_ && !window) NSControl::cancelTrackingInside(this);
    window_ = window;
    for (auto& subview : subviews_) subview->setWindowOfTree(window);
    // Called after the recursion, so subviews get their hook before this view does.
    viewDidMoveToWindow();
}
