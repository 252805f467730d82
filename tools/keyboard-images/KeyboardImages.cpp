#include "tools/keyboard-images/KeyboardImages.h"

#include "platform/appkit/graphics/NSAffineTransform.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Glyphs are white like the key titles, a little softened so they sit with the text.
void useGlyphColour() { NSColor::colorWithCalibratedWhite(1.0, 0.92)->setFill(); }

void fillPolygon(std::initializer_list<NSPoint> points) {
    auto path = NSBezierPath::bezierPath();
    bool first = true;
    for (NSPoint p : points) {
        if (first) path->moveToPoint(p);
        else path->lineToPoint(p);
        first = false;
    }
    path->closePath();
    path->fill();
}

void fillRounded(NSRect rect, double radius) { NSBezierPath::bezierPathWithRoundedRect(rect, radius, radius)->fill(); }

void fillCircle(NSPoint centre, double radius) {
    NSBezierPath::bezierPathWithOvalInRect({{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}})->fill();
}

// A bar with round ends from `inner` to `outer` along the direction `degrees` around `centre`:
// the rays of the suns and lamps, and the strokes of the close cross.
void fillRay(NSPoint centre, double degrees, double inner, double outer, double width) {
    NSGraphicsContext::saveGraphicsState();
    NSAffineTransform turn;
    turn.translateXBy(centre.x, centre.y);
    turn.rotateByDegrees(degrees);
    turn.concat();
    fillRounded({{inner, -width / 2}, {outer - inner, width}}, width / 2);
    NSGraphicsContext::restoreGraphicsState();
}

// Appends a circular arc, counter-clockwise from `from` to `to` degrees, as cubic curves of at
// most a quarter turn each.
void appendArc(NSBezierPath& path, NSPoint centre, double radius, double from, double to) {
    auto at = [&](double radians) { return NSPoint{centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)}; };
    const double start = from * std::numbers::pi / 180, end = to * std::numbers::pi / 180;
    int segments = std::max(1, int(std::ceil((end - start) / (std::numbers::pi / 2))));
    double step = (end - start) / segments;
    double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
    path.moveToPoint(at(start));
    for (int i = 0; i < segments; ++i) {
        double a = start + i * step, b = a + step;
        NSPoint p0 = at(a), p1 = at(b);
        path.curveToPoint(p1, {p0.x - handle * std::sin(a), p0.y + handle * std::cos(a)},
                          {p1.x + handle * std::sin(b), p1.y - handle * std::cos(b)});
    }
}

void strokeArc(NSPoint centre, double radius, double from, double to, double width) {
    auto path = NSBezierPath::bezierPath();
    appendArc(*path, centre, radius, from, to);
    path->setLineWidth(width);
    NSColor::colorWithCalibratedWhite(1.0, 0.92)->setStroke();
    path->stroke();
}

// --- Top row: display brightness ---------------------------------------------------------------

void drawSun(double discRadius, double rayInner, double rayOuter, double rayWidth) {
    useGlyphColour();
    const NSPoint centre{10, 10};
    fillCircle(centre, discRadius);
    for (int i = 0; i < 8; ++i) fillRay(centre, i * 45.0, rayInner, rayOuter, rayWidth);
}

void drawBrightnessDown() { drawSun(2.6, 5.0, 6.6, 1.5); }
void drawBrightnessUp() { drawSun(3.4, 5.4, 9.0, 1.6); }

// --- Top row: window overview and application grid ---------------------------------------------

void drawMissionControl() {
    useGlyphColour();
    for (int i = 0; i < 3; ++i) fillRounded({{2.0 + i * 5.6, 12.6}, {4.4, 3.6}}, 0.8);
    fillRounded({{2.0, 3.6}, {16.0, 7.6}}, 1.2);
}

void drawLaunchpad() {
    useGlyphColour();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) fillRounded({{3.0 + column * 5.2, 3.0 + row * 5.2}, {3.8, 3.8}}, 1.0);
}

// --- Top row: keyboard illumination --------------------------------------------------------------

// A lamp (a short bar) that shines upwards in five rays.
void drawLamp(double rayOuter) {
    useGlyphColour();
    const NSPoint centre{10, 4.2};
    fillRounded({{5.5, 2.4}, {9.0, 2.2}}, 1.1);
    for (double degrees : {28.0, 59.0, 90.0, 121.0, 152.0}) fillRay(centre, degrees, 5.4, rayOuter, 1.5);
}

void drawIlluminationDown() { drawLamp(7.6); }
void drawIlluminationUp() { drawLamp(11.4); }

// --- Top row: media --------------------------------------------------------------------------------

void drawPrevious() {
    useGlyphColour();
    fillRounded({{2.6, 5.0}, {1.8, 10.0}}, 0.5);
    fillPolygon({{4.6, 10}, {10.6, 15}, {10.6, 5}});
    fillPolygon({{10.6, 10}, {16.6, 15}, {16.6, 5}});
}

void drawNext() {
    useGlyphColour();
    fillPolygon({{3.4, 5}, {3.4, 15}, {9.4, 10}});
    fillPolygon({{9.4, 5}, {9.4, 15}, {15.4, 10}});
    fillRounded({{15.6, 5.0}, {1.8, 10.0}}, 0.5);
}

void drawPlayPause() {
    useGlyphColour();
    fillPolygon({{2.4, 5}, {2.4, 15}, {9.8, 10}});
    fillRounded({{11.8, 5.0}, {2.2, 10.0}}, 0.5);
    fillRounded({{15.6, 5.0}, {2.2, 10.0}}, 0.5);
}

// --- Top row: sound --------------------------------------------------------------------------------

// The loudspeaker stands at the same place on all three keys; `waves` arcs come out of it.
void drawSpeaker(int waves) {
    useGlyphColour();
    fillRounded({{2.0, 7.4}, {3.4, 5.2}}, 0.6);
    fillPolygon({{5.0, 7.4}, {9.4, 4.2}, {9.4, 15.8}, {5.0, 12.6}});
    for (int i = 0; i < waves; ++i) strokeArc({9.4, 10}, 3.4 + i * 2.6, -48, 48, 1.5);
}

void drawMute() { drawSpeaker(0); }
void drawVolumeDown() { drawSpeaker(1); }
void drawVolumeUp() { drawSpeaker(3); }

void drawEject() {
    useGlyphColour();
    fillPolygon({{3.0, 9.0}, {17.0, 9.0}, {10.0, 16.2}});
    fillRounded({{3.0, 4.0}, {14.0, 2.6}}, 0.6);
}

// --- Arrows ------------------------------------------------------------------------------------------

void drawArrowLeft() {
    useGlyphColour();
    fillPolygon({{2.0, 6.0}, {9.0, 10.5}, {9.0, 1.5}});
}
void drawArrowRight() {
    useGlyphColour();
    fillPolygon({{10.0, 6.0}, {3.0, 10.5}, {3.0, 1.5}});
}
void drawArrowUp() {
    useGlyphColour();
    fillPolygon({{6.0, 10.0}, {10.5, 3.0}, {1.5, 3.0}});
}
void drawArrowDown() {
    useGlyphColour();
    fillPolygon({{6.0, 2.0}, {10.5, 9.0}, {1.5, 9.0}});
}

// --- The layout key and the close button ----------------------------------------------------------

// A small keyboard: an outline with three rows of keys and a space bar.
void drawLayout() {
    auto outline = NSBezierPath::bezierPathWithRoundedRect({{1.2, 1.7}, {21.6, 14.6}}, 2.2, 2.2);
    outline->setLineWidth(1.4);
    NSColor::colorWithCalibratedWhite(1.0, 0.92)->setStroke();
    outline->stroke();
    useGlyphColour();
    for (int row = 0; row < 3; ++row) {
        double y = 12.0 - row * 3.0, indent = row * 0.9;
        for (int column = 0; column < 6 - (row == 2 ? 1 : 0); ++column)
            fillRounded({{4.0 + indent + column * 2.8, y}, {1.8, 1.8}}, 0.4);
    }
    fillRounded({{7.0, 3.6}, {10.0, 1.8}}, 0.4);
}

// A grey disc with a dark cross, readable over the dark panel.
void drawCloseButton() {
    const NSPoint centre{8, 8};
    NSColor::colorWithCalibratedWhite(0.62, 1.0)->setFill();
    fillCircle(centre, 7.0);
    NSColor::colorWithCalibratedWhite(0.14, 1.0)->setFill();
    fillRay(centre, 45, -3.6, 3.6, 1.6);
    fillRay(centre, 135, -3.6, 3.6, 1.6);
}

// --- The panel's background ------------------------------------------------------------------------

// One tile of the dark pattern: a near-black ground crossed by a faint diagonal line that joins
// the next tile's, so the tiled panel shows fine twill stripes.
void drawBackgroundSwatch() {
    NSColor::colorWithCalibratedWhite(0.105, 1.0)->setFill();
    NSBezierPath::fillRect({{0, 0}, {8, 8}});
    NSColor::colorWithCalibratedWhite(0.135, 1.0)->setFill();
    fillPolygon({{0, 0}, {1, 0}, {8, 7}, {8, 8}, {7, 8}, {0, 1}});
    fillPolygon({{7, 0}, {8, 0}, {8, 1}});
    fillPolygon({{0, 7}, {0, 8}, {1, 8}});
}

constexpr NSSize kTopRow{20, 20};
constexpr NSSize kArrow{12, 12};

constexpr KeyboardImage kImages[] = {
    {"key-brightness-down", kTopRow, drawBrightnessDown},
    {"key-brightness-up", kTopRow, drawBrightnessUp},
    {"key-mission-control", kTopRow, drawMissionControl},
    {"key-launchpad", kTopRow, drawLaunchpad},
    {"key-illumination-down", kTopRow, drawIlluminationDown},
    {"key-illumination-up", kTopRow, drawIlluminationUp},
    {"key-previous", kTopRow, drawPrevious},
    {"key-play-pause", kTopRow, drawPlayPause},
    {"key-next", kTopRow, drawNext},
    {"key-mute", kTopRow, drawMute},
    {"key-volume-down", kTopRow, drawVolumeDown},
    {"key-volume-up", kTopRow, drawVolumeUp},
    {"key-eject", kTopRow, drawEject},
    {"key-arrow-left", kArrow, drawArrowLeft},
    {"key-arrow-right", kArrow, drawArrowRight},
    {"key-arrow-up", kArrow, drawArrowUp},
    {"key-arrow-down", kArrow, drawArrowDown},
    {"key-layout", {24, 18}, drawLayout},
    {"close-button", {16, 16}, drawCloseButton},
    {"bgswatch-dark", {8, 8}, drawBackgroundSwatch},
};

}  // namespace

std::span<const KeyboardImage> keyboardImages() { return kImages; }
