/*
 * Keeps the current context of each thread and the drawing state of each context: transform,
 * colours and clip, with a stack for saving them. The public drawing calls screen out empty or
 * non-finite input and then pass the work to the device functions. Path geometry goes to those in
 * user space, while the clip kept in the state is already transformed into the context's own
 * space.
 */
#include "platform/appkit/graphics/NSGraphicsContext.h"

#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/appkit/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace {
thread_local std::shared_ptr<NSGraphicsContext> gCurrent;

bool finite(const NSAffineTransform& t) {
    return std::isfinite(t.m11) && std::isfinite(t.m12) && std::isfinite(t.m21) && std::isfinite(t.m22) &&
           std::isfinite(t.tX) && std::isfinite(t.tY);
}

bool finite(const NSRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}
}  // namespace

// The raw pointer does not keep the context alive; code that may change the current context while
// using it should hold currentContextShared() instead.
NSGraphicsContext* NSGraphicsContext::currentContext() { return gCurrent.get(); }

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::currentContextShared() { return gCurrent; }

void NSGraphicsContext::setCurrentContext(std::shared_ptr<NSGraphicsContext> context) { gCurrent = std::move(context); }

void NSGraphicsContext::saveGraphicsState() {
    if (gCurrent) gCurrent->save();
}

void NSGraphicsContext::restoreGraphicsState() {
    if (gCurrent) gCurrent->restore();
}

// The previous context is held until the scope ends and then put back, so scopes can nest. They
// must end in reverse order on the same thread, since the current context is thread-local.
NSGraphicsContext::CurrentScope::CurrentScope(std::shared_ptr<NSGraphicsContext> context) : previous_(gCurrent) {
    gCurrent = std::move(context);
}

NSGraphicsContext::CurrentScope::~CurrentScope() { gCurrent = std::move(previous_); }

// A width or height that is not finite and positive becomes 0, and such a scale becomes 1. The
// first clip covers the whole size without the scale: 100 by 50 at scale 2 still starts as 100 by
// 50.
NSGraphicsContext::NSGraphicsContext(NSSize size, double scale)
    : size_{std::isfinite(size.width) && size.width > 0 ? size.width : 0,
            std::isfinite(size.height) && size.height > 0 ? size.height : 0},
      scale_(std::isfinite(scale) && scale > 0 ? scale : 1) {
    state_.clipBounds = {{0, 0}, size_};
}

void NSGraphicsContext::save() { stack_.push_back(state_); }

// A restore without a matching save is ignored and keeps the current state.
void NSGraphicsContext::restore() {
    if (stack_.empty()) return;
    state_ = std::move(stack_.back());
    stack_.pop_back();
}

void NSGraphicsContext::setTransform(const NSAffineTransform& t) { state_.transform = t; }

// The new transform applies to points before the existing one. With a translation by 10 in place,
// concatenating a scale by 2 takes x = 3 to 6 and then to 16.
void NSGraphicsContext::concat(const NSAffineTransform& t) { state_.transform.prependTransform(t); }

void NSGraphicsContext::translateBy(double dx, double dy) { state_.transform.translateXBy(dx, dy); }

void NSGraphicsContext::scaleBy(double sx, double sy) { state_.transform.scaleXBy(sx, sy); }

// Null is ignored because the fill functions dereference the state's colour directly.
void NSGraphicsContext::setFillColor(std::shared_ptr<NSColor> color) {
    if (color) state_.fillColor = std::move(color);
}

void NSGraphicsContext::setStrokeColor(std::shared_ptr<NSColor> color) {
    if (color) state_.strokeColor = std::move(color);
}

// A transform that cannot be inverted, such as a scale by 0, gives an empty rectangle.
NSRect NSGraphicsContext::clipBoundsInUserSpace() const {
    NSAffineTransform toUser = state_.transform;
    if (!toUser.invert()) return {};
    return toUser.transformRect(state_.clipBounds);
}

// The bounds must be in the same space as clipBounds, with the transform already applied. Touching
// edges do not overlap: bounds from 10 to 20 are outside a clip from 0 to 10. Non-finite bounds
// count as clipped away.
bool NSGraphicsContext::isClippedAway(NSRect bounds) const {
    if (!finite(bounds)) return true;
    const NSRect& clip = state_.clipBounds;
    return !(NSMaxX(bounds) > NSMinX(clip) && NSMinX(bounds) < NSMaxX(clip) && NSMaxY(bounds) > NSMinY(clip) &&
             NSMinY(bounds) < NSMaxY(clip));
}

void NSGraphicsContext::fillPath(const NSBezierPath& path, const NSColor& color, NSCompositingOperation op) {
    if (path.isEmpty()) return;
    deviceFill(path.geometry(), color, op);
}

void NSGraphicsContext::strokePath(const NSBezierPath& path, const NSColor& color) {
    if (path.isEmpty()) return;
    deviceStroke(path.geometry(), path.lineWidth(), color);
}

void NSGraphicsContext::clipToPath(const NSBezierPath& path) {
    // The path is transformed now, so later transform changes do not move a clip already set.
    // clipBounds is only the enclosing box, for quick tests; the exact shapes collect in clip.
    // Under a translation by 10, a path from 20 to 50 narrows a clip from 0 to 100 down to 30 to
    // 60. An empty path or non-finite transform contributes an empty box.
    PathGeometry inContext = path.geometry().transformed(state_.transform);
    NSRect bounds = inContext.isEmpty() || !finite(state_.transform) ? NSRect{} : inContext.bounds();
    state_.clipBounds = NSIntersectionRect(state_.clipBounds, bounds);
    state_.clip.push_back(std::move(inContext));
    deviceClip(path.geometry());
}

void NSGraphicsContext::drawGradient(const NSGradient& gradient, const NSBezierPath& area, NSRect gradientRect,
                                     double angle) {
    if (area.isEmpty() || gradient.stops().empty() || !std::isfinite(angle)) return;
    deviceGradient(gradient, area.geometry(), gradientRect, angle);
}

void NSGraphicsContext::drawImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                                  double fraction) {
    if (!image.isValid() || NSIsEmptyRect(rect) || !finite(rect) || !finite(fromRect) || std::isnan(fraction)) return;
    // A zero source rectangle stands for the whole image, so it must be replaced before the empty
    // test below, which would otherwise reject it.
    if (fromRect == NSZeroRect) fromRect = {{0, 0}, image.size()};
    if (NSIsEmptyRect(fromRect)) return;
    deviceImage(image, rect, fromRect, op, std::clamp(fraction, 0.0, 1.0));
}

// When deviceLayer returns false the content is drawn directly, so callers need not know whether
// layers are supported.
void NSGraphicsContext::drawLayer(const std::string& key, NSRect box, const std::function<void()>& draw) {
    if (NSIsEmptyRect(box) || !finite(box)) return;
    if (!deviceLayer(key, nullptr, box, draw)) draw();
}

// Works like the keyed form, but the caller's KeptLayer identifies the layer and the key stays
// empty.
void NSGraphicsContext::drawLayer(KeptLayer& kept, NSRect box, const std::function<void()>& draw) {
    if (NSIsEmptyRect(box) || !finite(box)) return;
    if (!deviceLayer({}, &kept, box, draw)) draw();
}

void NSGraphicsContext::drawText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip) {
    if (!finite(rect) || layout.size().width <= 0) return;
    deviceText(text, layout, rect, clip);
}
