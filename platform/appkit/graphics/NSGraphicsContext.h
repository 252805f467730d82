#pragma once
// Where drawing goes: the current context of this thread, its stack of graphics states (transform,
// clip, fill and stroke colours, compositing operation, flipped) and the drawing primitives that
// paths, colours, gradients, images and text call. Two kinds exist: ImageGraphicsContext draws
// pixels with cairo, RecordingGraphicsContext keeps a list of what was drawn for tests.
//
// Coordinates are the platform's: origin at the bottom left, y up, in points. "Context
// coordinates" are those of the whole context before any transform; a view tree drawn into a
// window's context translates to each view's origin.
#include "platform/appkit/graphics/NSAffineTransform.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGraphics.h"
#include "platform/appkit/graphics/PathGeometry.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSBezierPath;
class NSGradient;
class NSImage;
class NSAttributedString;
class KeptLayer;
class TextLayout;

class NSGraphicsContext : public NSObject {
public:
    struct GraphicsState {
        NSAffineTransform transform;  // user space -> context coordinates
        std::shared_ptr<NSColor> fillColor = NSColor::blackColor();
        std::shared_ptr<NSColor> strokeColor = NSColor::blackColor();
        NSCompositingOperation compositingOperation = NSCompositeSourceOver;
        // True while the user space's y axis points down (a flipped view is drawing): text and
        // images are then drawn from the top edge of their rectangles without turning them over.
        bool flipped = false;
        // The clip as the paths that were added to it, in context coordinates; empty means none.
        std::vector<PathGeometry> clip;
        NSRect clipBounds{};  // context coordinates; the whole context when there is no clip
    };

    // The current context of the calling thread, or nullptr.
    static NSGraphicsContext* currentContext();
    static std::shared_ptr<NSGraphicsContext> currentContextShared();
    static void setCurrentContext(std::shared_ptr<NSGraphicsContext> context);
    // Save and restore the current context's state; no-ops when there is no current context.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // Makes a context current for the lifetime of the scope and then restores the previous one.
    class CurrentScope {
    public:
        explicit CurrentScope(std::shared_ptr<NSGraphicsContext> context);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        std::shared_ptr<NSGraphicsContext> previous_;
    };

    // The context's extent in points and its pixels per point (1 for 1x, 2 for 2x).
    NSSize size() const { return size_; }
    double backingScaleFactor() const { return scale_; }

    // A restore without a matching save is ignored.
    void save();
    void restore();
    size_t stateDepth() const { return stack_.size(); }
    const GraphicsState& state() const { return state_; }

    const NSAffineTransform& transform() const { return state_.transform; }
    void setTransform(const NSAffineTransform& t);
    // Points drawn afterwards go through `t` first, then the transform in place.
    void concat(const NSAffineTransform& t);
    void translateBy(double dx, double dy);
    void scaleBy(double sx, double sy);

    bool isFlipped() const { return state_.flipped; }
    void setFlipped(bool flipped) { state_.flipped = flipped; }
    NSCompositingOperation compositingOperation() const { return state_.compositingOperation; }
    void setCompositingOperation(NSCompositingOperation op) { state_.compositingOperation = op; }
    void setFillColor(std::shared_ptr<NSColor> color);
    void setStrokeColor(std::shared_ptr<NSColor> color);

    // The clip's bounds in context coordinates, and in the current user space (for a view that
    // wants to know what needs drawing).
    NSRect clipBounds() const { return state_.clipBounds; }
    NSRect clipBoundsInUserSpace() const;

    // --- Primitives, called by the drawing classes; geometry is in user space. -----------------
    void fillPath(const NSBezierPath& path, const NSColor& color, NSCompositingOperation op);
    void strokePath(const NSBezierPath& path, const NSColor& color);
    void clipToPath(const NSBezierPath& path);
    void drawGradient(const NSGradient& gradient, const NSBezierPath& area, NSRect gradientRect, double angle);
    // `rect` is where the image goes, `fromRect` the part of the image, in its points.
    void drawImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op, double fraction);
    // The layout's top-left corner goes to the top-left of `rect` (its top edge is maxY unless
    // flipped); with `clip`, nothing outside `rect` is drawn.
    void drawText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip);
    // Draws what `draw` draws, all of it inside `box` (user space), composited over what is there.
    // A context that draws pixels may keep them under `key` and composite them again, instead of
    // calling `draw`, where the same key comes at the same size and pixel phase: `key` names all
    // else the drawing depends on. The recording context always calls `draw`.
    void drawLayer(const std::string& key, NSRect box, const std::function<void()>& draw);
    // The same with the pixels kept in `kept`, which its owner forgets whenever what `draw` draws
    // changes, instead of under a name shared with others.
    void drawLayer(KeptLayer& kept, NSRect box, const std::function<void()>& draw);

protected:
    NSGraphicsContext(NSSize size, double scale);

    // What each kind does with a primitive. The state (transform, clip) is already current.
    virtual void deviceFill(const PathGeometry& userPath, const NSColor& color, NSCompositingOperation op) = 0;
    virtual void deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) = 0;
    virtual void deviceClip(const PathGeometry& userPath) = 0;
    virtual void deviceGradient(const NSGradient& gradient, const PathGeometry& userArea, NSRect gradientRect,
                                double angle) = 0;
    virtual void deviceImage(const NSImage& image, NSRect rect, NSRect fromRect, NSCompositingOperation op,
                             double fraction) = 0;
    virtual void deviceText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip) = 0;
    // True when the context drew the layer its own way; false: `draw` is called. The pixels are
    // kept in `kept` when it is given, else under the name.
    virtual bool deviceLayer(const std::string&, KeptLayer*, NSRect, const std::function<void()>&) { return false; }

    // True when nothing drawn inside these bounds (in context coordinates) could show: outside
    // the clip, an empty clip, or bounds that are not finite.
    bool isClippedAway(NSRect contextBounds) const;

private:
    NSSize size_;
    double scale_;
    GraphicsState state_;
    std::vector<GraphicsState> stack_;
};
