#pragma once
// A screen of the desktop; only the main one, whose frame the window server gives.
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

#include <memory>
#include <vector>

class NSScreen : public NSObject {
public:
    static std::shared_ptr<NSScreen> mainScreen();
    static std::vector<std::shared_ptr<NSScreen>> screens();

    // Read afresh from the window server each time.
    NSRect frame() const;
    NSRect visibleFrame() const { return frame(); }
};
