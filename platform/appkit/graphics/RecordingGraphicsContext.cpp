/*
 * Turns drawing calls into records instead of pixels. The device hooks apply the current transform
 * to the shapes they receive, copy the clip from state() (a clip record holds just its own path)
 * and append to operations_, so later changes to the transform or the clip leave earlier records
 * as they were. Most hooks add one entry per call, while text adds one per run box of its layout.
 * The describe overloads build the pieces from which description() prints the list in drawing
 * order.
 */
#include "platform/appkit/graphics/RecordingGraphicsContext.h"

#include "platform/appkit/graphics/TextLayout.h"

#include <cmath>
#include <sstream>

namespace {
// Colours are immutable, so the recording can share the one that was drawn with; a colour that
// lives elsewhere (not in a shared_ptr) is copied.
std::shared_ptr<NSColor> retained(const NSColor& color) {
    // The records hold shared_ptr<NSColor>, hence the cast. Sharing keeps the colour's identity,
    // so a record can be compared by pointer with the colour that was drawn.
    if (auto shared = sharedFrom(&color)) return std::const_pointer_cast<NSColor>(shared);
    return std::make_shared<NSColor>(color.colorSpace(), color.redComponent(), color.greenComponent(),
                                     color.blueComponent(), color.alphaComponent(), color.patternImage());
}

std::string describe(const NSRect& r) {
    // The stream's default precision is six significant digits: 100.12345 prints as 100.123.
    // Compare the values in operations() where more than that matters.
    std::ostringstream out;
    out << r.origin.x << ' ' << r.origin.y << ' ' << r.size.width << ' ' << r.size.height;
    return out.str();
}

std::string describe(const PathGeometry& path) {
    std::ostringstream out;
    switch (path.shape) {
    case PathGeometry::Shape::Empty: out << "empty"; break;
    case PathGeometry::Shape::Rect: out << "rect(" << describe(path.rect) << ")"; break;
    case PathGeometry::Shape::RoundedRect:
        out << "roundedRect(" << describe(path.rect) << " r " << path.xRadius << ' ' << path.yRadius << ")";
        break;
    case PathGeometry::Shape::Oval: out << "oval(" << describe(path.rect) << ")"; break;
    case PathGeometry::Shape::Other:
        // A free path is summed up by its element count and bounds, so two different paths can
        // print alike.
        out << "path(" << path.elements.size() << " elements, bounds " << describe(path.bounds()) << ")";
        break;
    }
    return out.str();
}

std::string describe(const NSColor* color) {
    if (!color) return "none";
    std::ostringstream out;
    // The pattern is tested first because it takes the place of the components in the output.
    if (color->patternImage())
        out << "pattern(" << color->patternImage()->name() << ")";
    else
        out << "rgba(" << color->redComponent() << ' ' << color->greenComponent() << ' ' << color->blueComponent()
            << ' ' << color->alphaComponent() << ")";
    return out.str();
}

std::string describe(const std::vector<PathGeometry>& clip) {
    // The text starts with its own space and is empty without a clip, so callers append it
    // directly. Two paths give " clip[rect(0 0 10 10), rect(2 2 4 4)]".
    if (clip.empty()) return "";
    std::string out = " clip[";
    for (size_t i = 0; i < clip.size(); ++i) out += (i ? ", " : "") + describe(clip[i]);
    return out + "]";
}
}  // namespace

std::shared_ptr<RecordingGraphicsContext> RecordingGraphicsContext::create(NSSize size, double scale) {
    // make_shared calls the constructor from outside the class, which is why that has to stay
    // public.
    return std::make_shared<RecordingGraphicsContext>(size, scale);
}

RecordingGraphicsContext::RecordingGraphicsContext(NSSize size, double scale) : NSGraphicsContext(size, scale) {}

void RecordingGraphicsContext::deviceFill(const PathGeometry& userPath, const NSColor& color,
                                          NSCompositingOperation op) {
    operations_.push_back(RecordedFill{userPath.transformed(transform()), retained(color), std::nullopt, op,
                                       state().clip});
}

void RecordingGraphicsContext::deviceStroke(const PathGeometry& userPath, double lineWidth, const NSColor& color) {
    const NSAffineTransform& t = transform();
    // The square root of the determinant is the mean scale by area: scaling by 2 and 2 doubles the
    // width, by 2 and 3 multiplies it by about 2.45, and a rotation leaves it alone. abs() covers
    // flips, whose determinant is negative.
    double scale = std::sqrt(std::abs(t.m11 * t.m22 - t.m12 * t.m21));
    operations_.push_back(
        RecordedStroke{userPath.transformed(t), lineWidth * scale, retained(color), state().clip});
}

void RecordingGraphicsContext::deviceClip(const PathGeometry& userPath) {
    // Appends a record and leaves state() alone; the clip lists in the other records come from
    // state().clip.
    operations_.push_back(RecordedClip{userPath.transformed(transform())});
}

void RecordingGraphicsContext::deviceGradient(const NSGradient& gradient, const PathGeometry& userArea,
                                              NSRect gradientRect, double angle) {
    RecordedGradient recorded{gradient.stops(), angle, transform().transformRect(gradientRect)};
    // The null colour together with a set gradient marks this as a gradient fill. The call carries
    // no compositing operation, so source-over is recorded.
    operations_.push_back(RecordedFill{userArea.transformed(transform()), nullptr, std::move(recorded),
                                       NSCompositeSourceOver, state().clip});
}

void RecordingGraphicsContext::deviceImage(const NSImage& image, NSRect rect, NSRect fromRect,
                                           NSCompositingOperation op, double fraction) {
    // The representation is chosen for this context's backing scale, so a test can tell which
    // bitmap a 2x context would use; 1.0 stands in when there is none.
    const NSImage::Representation* rep = image.bestRepresentationForScale(backingScaleFactor());
    operations_.push_back(RecordedImage{sharedFrom(&image), image.name(), transform().transformRect(rect), fromRect,
                                        op, fraction, rep ? rep->scale : 1.0, state().clip});
}

void RecordingGraphicsContext::deviceText(const NSAttributedString& text, const TextLayout& layout, NSRect rect, bool clip) {
    // The text's own clip goes into a local copy, so it shows in these records and not in drawings
    // that follow.
    std::vector<PathGeometry> clipped = state().clip;
    if (clip) clipped.push_back(PathGeometry::rectangle(rect).transformed(transform()));
    NSRect layoutRect = transform().transformRect(rect);
    // With a rect at y 100 and height 40, a box at y 0 and height 15 lands at 100 in a flipped
    // context and at 140 - 15 = 125 otherwise, the top of the rect both times. A layout without
    // run boxes records nothing.
    for (const TextLayout::RunBox& box : layout.runBoxes()) {
        // Run boxes have their origin at the layout's top-left with y down.
        NSRect user = isFlipped()
                          ? NSRect{{rect.origin.x + box.rect.origin.x, rect.origin.y + box.rect.origin.y}, box.rect.size}
                          : NSRect{{rect.origin.x + box.rect.origin.x, NSMaxY(rect) - NSMaxY(box.rect)}, box.rect.size};
        // runIndex counts the runs of the text the layout was made from, so text must have the
        // same runs; at() throws if the index is out of range.
        ResolvedTextAttributes attributes =
            ResolvedTextAttributes::from(text.runs().at(box.runIndex).attributes);
        operations_.push_back(RecordedText{layout.runText(box.runIndex), attributes.font, attributes.color,
                                           layout.alignment(), transform().transformRect(user), layoutRect, clipped});
    }
}

std::string RecordingGraphicsContext::description() const {
    std::ostringstream out;
    for (const RecordedOperation& op : operations_) {
        // A new alternative in RecordedOperation needs a branch here, or its records print as
        // blank lines.
        if (auto* fill = std::get_if<RecordedFill>(&op)) {
            out << "fill " << describe(fill->path);
            if (fill->gradient) {
                out << " gradient(angle " << fill->gradient->angle;
                for (const GradientStop& stop : fill->gradient->stops)
                    out << ", " << stop.location << ' ' << describe(stop.color.get());
                out << ")";
            } else {
                out << ' ' << describe(fill->color.get());
            }
            // The operation is printed as its enum number.
            out << " op " << long(fill->operation) << describe(fill->clip);
        } else if (auto* stroke = std::get_if<RecordedStroke>(&op)) {
            out << "stroke " << describe(stroke->path) << " width " << stroke->lineWidth << ' '
                << describe(stroke->color.get()) << describe(stroke->clip);
        } else if (auto* clip = std::get_if<RecordedClip>(&op)) {
            out << "clip " << describe(clip->path);
        } else if (auto* image = std::get_if<RecordedImage>(&op)) {
            out << "image '" << image->name << "' in " << describe(image->rect) << " from " << describe(image->fromRect)
                << " fraction " << image->fraction << " @" << image->representationScale << "x"
                << describe(image->clip);
        } else if (auto* text = std::get_if<RecordedText>(&op)) {
            out << "text '" << text->string << "' " << text->font->fontName() << ' ' << text->font->pointSize() << ' '
                << describe(text->color.get()) << " in " << describe(text->rect) << describe(text->clip);
        }
        out << '\n';
    }
    return out.str();
}
