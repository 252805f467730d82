#pragma once
// Puts the pointer at a fixed place on the screen for the lifetime of the object, through a
// stub window server that shows windows nowhere; the default server comes back afterwards.
#include "platform/foundation/NSGeometry.h"

class ScopedPointerLocation {
public:
    explicit ScopedPointerLocation(NSPoint location);
    ~ScopedPointerLocation();
    ScopedPointerLocation(const ScopedPointerLocation&) = delete;
    ScopedPointerLocation& operator=(const ScopedPointerLocation&) = delete;
};
