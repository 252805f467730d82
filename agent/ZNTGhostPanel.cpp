/*
 * Configures the panel's resizing, dragging, proportions and transparency once it has been loaded
 * from its interface description.
 */
#include "agent/ZNTGhostPanel.h"

#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/ClassRegistry.h"

namespace {
// Width to height: a panel 600 points wide is 260 high.
constexpr NSSize kStandardAspectRatio{3.0, 1.3};
constexpr NSSize kStandardMinimumSize{450, 200};
}  // namespace

void ZNTGhostPanel::registerClass() { ClassBuilder<ZNTGhostPanel>("ZNTGhostPanel", "NSPanel"); }

void ZNTGhostPanel::awakeFromNib() {
    setStyleMask(NSResizableWindowMask);
    setMovableByWindowBackground(true);
    setAspectRatio(kStandardAspectRatio);
    setMinSize(kStandardMinimumSize);
    // Goes together with setOpaque(false): a window still marked opaque is treated as covering
    // everything behind it.
    setBackgroundColor(NSColor::clearColor());
    setOpaque(false);
}
