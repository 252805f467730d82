#pragma once
// Shows one image, scaled down to fit its bounds and centred. Main thread only.
#include "platform/appkit/NSControl.h"

#include <memory>

class NSImageView : public NSControl {
public:
    NSImageView() = default;
    explicit NSImageView(NSRect frame) : NSControl(frame) {}

    static void registerClass();

    const std::shared_ptr<NSImage>& image() const { return cell()->image(); }
    void setImage(std::shared_ptr<NSImage> image) { cell()->setImage(std::move(image)); }

    void drawRect(NSRect dirtyRect) override;

    // An image view takes no pointer input.
    void mouseDown(NSEvent*) override {}
    void mouseUp(NSEvent*) override {}
};
