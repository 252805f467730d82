/*
 * Keeps the orientation cells and the tablet picture in step with ZNTDisplayManager, which holds
 * the current orientation. awakeFromNib shows the present state and registers a callback; later
 * reports arrive in updateDisplay, which sets both the matrix and the picture. User actions go the
 * other way: they pass the wanted orientation to the manager and update only the picture, leaving
 * the matrix to the click itself or to the manager's report.
 */
#include "pane/DisplayPrefPaneView.h"

#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "shared/display/ZNTDisplayManager.h"

void DisplayPrefPaneView::registerClass() {
    ClassBuilder<DisplayPrefPaneView>("DisplayPrefPaneView", "NSView")
        .outlet("displayButton", &DisplayPrefPaneView::displayButton)
        .outlet("imageView", &DisplayPrefPaneView::imageView)
        .outlet("matrix", &DisplayPrefPaneView::matrix)
        .action("displaySettingsChanged:", &DisplayPrefPaneView::displaySettingsChanged)
        .action("rotateClockwise:", &DisplayPrefPaneView::rotateClockwise)
        .action("rotateCounterClockwise:", &DisplayPrefPaneView::rotateCounterClockwise);
}

std::optional<std::string_view> DisplayPrefPaneView::tabletImageName(long orientation) {
    switch (orientation) {
        case 0: return "QVP_PREFPANE_Landscape-Standard";
        case 90: return "QVP_PREFPANE_Portrait-OpticalDriveDown";
        case 180: return "QVP_PREFPANE_Landscape-FansDown";
        case 270: return "QVP_PREFPANE_Portrait-PortsDown";
        default: return std::nullopt;
    }
}

int32_t DisplayPrefPaneView::clockwiseOf(int32_t orientation) {
    switch (orientation) {
        case 0: return 270;
        case 90: return 0;
        case 180: return 90;
        case 270: return 180;
        default: return orientation;
    }
}

// The inverse of clockwiseOf for the four orientations: 270 wraps to 0 here, and clockwiseOf(0)
// gives 270 back.
int32_t DisplayPrefPaneView::counterClockwiseOf(int32_t orientation) {
    switch (orientation) {
        case 0: return 90;
        case 90: return 180;
        case 180: return 270;
        case 270: return 0;
        default: return orientation;
    }
}

void DisplayPrefPaneView::awakeFromNib() {
    // The manager keeps the view alive through the block: the callback lives as long as the process.
    auto callback = [self = sharedFrom(this)](int orientation) {
        if (self) self->updateDisplay(orientation);
    };
    // Shown directly, because the callback only brings later reports and the tab would otherwise
    // have no state until the first one.
    display();
    ZNTDisplayManager::sharedManager()->setCallback(callback);
}

void DisplayPrefPaneView::display() { updateDisplay(ZNTDisplayManager::sharedManager()->currentOrientation()); }

void DisplayPrefPaneView::updateDisplay(int32_t orientation) {
    // Works because the cells' tags are the orientations in degrees, so no mapping is needed.
    if (matrix) matrix->selectCellWithTag(orientation);
    updateTabletImageForTag(orientation);
}

void DisplayPrefPaneView::updateTabletImageForTag(long tag) {
    if (!imageView) return;
    std::shared_ptr<NSImage> image;
    // The pictures are the pane's own, not the settings host's.
    auto bundle = NSBundle::bundleForClass<DisplayPrefPaneView>();
    // An unknown orientation, a missing bundle or a missing file leaves the image null, and
    // setting that below clears the old picture instead of leaving a wrong one.
    if (auto name = tabletImageName(tag); name && bundle)
        if (auto path = bundle->pathForResource(*name, "png")) image = NSImage::imageWithContentsOfFile(*path);
    imageView->setImage(image);
    imageView->setNeedsDisplay(true);
}

void DisplayPrefPaneView::displaySettingsChanged(NSObject* sender) {
    auto* cells = dynamic_cast<NSMatrix*>(sender);
    NSCell* selected = cells ? cells->selectedCell() : nullptr;
    // A sender that is not a matrix, or a matrix with no selected cell, requests no rotation.
    if (!selected) return;
    long tag = selected->tag();
    ZNTDisplayManager::sharedManager()->setCurrentOrientation(int32_t(tag));
    // The click has selected the cell already; the picture follows at once, before the display turns.
    updateTabletImageForTag(tag);
}

void DisplayPrefPaneView::rotateTo(int32_t orientation) {
    // The matrix is left alone: it follows when the manager reports the new orientation.
    ZNTDisplayManager::sharedManager()->setCurrentOrientation(orientation);
    updateTabletImageForTag(orientation);
}

void DisplayPrefPaneView::rotateClockwise(NSObject*) {
    // The turn starts from the manager's orientation, not from the selected cell: at 90 this asks
    // for 0.
    rotateTo(clockwiseOf(ZNTDisplayManager::sharedManager()->currentOrientation()));
}

void DisplayPrefPaneView::rotateCounterClockwise(NSObject*) {
    rotateTo(counterClockwiseOf(ZNTDisplayManager::sharedManager()->currentOrientation()));
}
