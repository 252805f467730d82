#pragma once
// The Display tab: four radio cells tagged with the orientations 0, 90, 180 and 270, two quarter-turn
// buttons and a picture of the tablet held the current way. It asks the display orientation manager
// for rotations and follows every reconfiguration the manager reports, wherever it was made.
// Main thread only.
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class DisplayPrefPaneView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    std::shared_ptr<NSPopUpButton> displayButton;  // shown only; nothing here reads it
    std::shared_ptr<NSImageView> imageView;
    std::shared_ptr<NSMatrix> matrix;

    // Shows the current orientation and installs the manager's callback, for the life of the process.
    void awakeFromNib() override;
    // The tab's refresh: updateDisplay: with the manager's current orientation.
    void display() override;

    void updateDisplay(int32_t orientation);
    void updateTabletImageForTag(long tag);
    void displaySettingsChanged(NSObject* sender);
    void rotateClockwise(NSObject* sender);
    void rotateCounterClockwise(NSObject* sender);

    // The picture's resource name for an orientation; nullopt for any other value.
    static std::optional<std::string_view> tabletImageName(long orientation);
    // A quarter turn clockwise lowers the angle by 90 (0 becomes 270); other values stay as they are.
    static int32_t clockwiseOf(int32_t orientation);
    static int32_t counterClockwiseOf(int32_t orientation);

private:
    void rotateTo(int32_t orientation);
};
