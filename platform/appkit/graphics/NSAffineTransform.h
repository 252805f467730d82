#pragma once
// A 2-D affine transform as a value: (x, y) -> (m11 x + m21 y + tX, m12 x + m22 y + tY).
// concat() applies it to the current graphics context, as the drawing code of views expects.
#include "platform/foundation/NSGeometry.h"

class NSAffineTransform {
public:
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, tX = 0, tY = 0;

    static NSAffineTransform identity() { return {}; }

    // Each prepends the step, so it acts on points before the transform already held.
    void translateXBy(double dx, double dy);
    void scaleXBy(double sx, double sy);
    void scaleBy(double s) { scaleXBy(s, s); }
    void rotateByDegrees(double degrees);
    // The result maps a point through `other` after this transform.
    void appendTransform(const NSAffineTransform& other);
    // The result maps a point through this transform after `other`.
    void prependTransform(const NSAffineTransform& other);
    // False when the transform cannot be inverted (then it is left unchanged).
    bool invert();

    NSPoint transformPoint(NSPoint p) const;
    NSSize transformSize(NSSize s) const;  // the linear part only
    // True when axis-aligned: no rotation or shear, so rectangles stay rectangles.
    bool preservesRectangles() const;
    // The rectangle a rectangle becomes when preservesRectangles(), else the bounds of its corners.
    NSRect transformRect(const NSRect& r) const;

    // Concatenates this transform to the current context's transform; replaces it with set().
    void concat() const;
    void set() const;

    bool operator==(const NSAffineTransform&) const = default;
};
