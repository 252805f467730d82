#include "platform/appkit/NSImageView.h"

#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"

#include <algorithm>

void NSImageView::registerClass() { ClassBuilder<NSImageView>("NSImageView", "NSControl"); }

void NSImageView::drawRect(NSRect) {
    const auto& picture = image();
    NSRect b = bounds();
    if (!picture || NSIsEmptyRect(b)) return;
    NSSize size = picture->size();
    if (!(size.width > 0 && size.height > 0)) return;
    double scale = std::min({1.0, b.size.width / size.width, b.size.height / size.height});
    NSSize drawn{size.width * scale, size.height * scale};
    picture->drawInRect({{(b.size.width - drawn.width) / 2, (b.size.height - drawn.height) / 2}, drawn}, NSZeroRect,
                        NSCompositeSourceOver, 1.0);
}
