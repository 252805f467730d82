// AppDelegate's showing of the keyboard while an editable text field has the focus
// (AutoShowOnTextFocus): shown when text takes the focus, moved off the field, hidden a moment
// after the focus has left text.
#include "agent/AppDelegate.h"

#include "agent/ZNTProcessManager.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/TextFocus.h"
#include "platform/foundation/NSTimer.h"
#include "shared/settings/SettingsDomain.h"

#include <cmath>

namespace {

// The panel moved up or down as little as it takes to leave the field uncovered, on the screen:
// below the field or above it, whichever fits nearer; when neither fits, against the screen's edge
// on the side with more room. A panel that covers nothing of the field stays where it is.
NSRect frameClearOf(NSRect panel, NSRect field, NSRect screen) {
    if (NSIsEmptyRect(NSIntersectionRect(panel, field))) return panel;
    double below = NSMinY(field) - kTextFieldClearance - NSHeight(panel);
    double above = NSMaxY(field) + kTextFieldClearance;
    bool belowFits = below >= NSMinY(screen), aboveFits = above + NSHeight(panel) <= NSMaxY(screen);
    double y;
    if (belowFits && aboveFits)
        y = std::fabs(below - NSMinY(panel)) <= std::fabs(above - NSMinY(panel)) ? below : above;
    else if (belowFits || aboveFits)
        y = belowFits ? below : above;
    else
        y = NSMinY(field) - NSMinY(screen) >= NSMaxY(screen) - NSMaxY(field) ? NSMinY(screen)
                                                                           : NSMaxY(screen) - NSHeight(panel);
    panel.origin.y = y;
    return panel;
}

}  // namespace

void AppDelegate::autoShowPrefChanged() {
    autoShowOnTextFocus_ =
        quorprefs::getUnsignedIntFromKey(quorprefs::kAutoShowOnTextFocus, quorprefs::kDomain, 0) != 0;
    if (!autoShowOnTextFocus_) cancelAutoHide();
    TextFocus::setFollowing(autoShowOnTextFocus_);
}

bool AppDelegate::textFocusMayChangePanel() const {
    return autoShowOnTextFocus_ && !screensaverActive && !screenLocked &&
           ZNTProcessManager::manager()->lastProcessName() != ZNTProcessManager::kLoginWindowProcessName;
}

void AppDelegate::textFocusChanged(NSNotification* notification) {
    std::optional<TextFocusState> focus = notification ? TextFocus::stateOf(*notification) : std::nullopt;
    auto panel = window.lock();
    if (!focus || !panel || !textFocusMayChangePanel()) return;
    if (!focus->editable) {
        // A hide already pending keeps its time: a stream of changes between things that take no
        // text does not keep the panel up.
        if (panel->isVisible() && !autoHideTimer_) {
            std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
            autoHideTimer_ = NSTimer::scheduledTimerWithTimeInterval(kAutoHideDelay, false, [weakSelf](NSTimer*) {
                if (auto self = weakSelf.lock()) self->hideAfterTextFocusLeft();
            });
        }
        return;
    }
    cancelAutoHide();
    if (!panel->isVisible()) panel->orderFront(nullptr);
    setMaximumLevel();
    if (focus->frame) movePanelOffField(*focus->frame);
}

void AppDelegate::hideAfterTextFocusLeft() {
    autoHideTimer_.reset();
    auto panel = window.lock();
    if (panel && panel->isVisible() && textFocusMayChangePanel()) orderOutReleasingModifiers();
}

void AppDelegate::cancelAutoHide() {
    if (!autoHideTimer_) return;
    autoHideTimer_->invalidate();
    autoHideTimer_.reset();
}

void AppDelegate::movePanelOffField(NSRect field) {
    auto panel = window.lock();
    if (!panel) return;
    NSRect frame = panel->frame();
    NSRect moved = frameClearOf(frame, field, NSScreen::mainScreen()->visibleFrame());
    if (moved.origin.y != frame.origin.y) panel->setFrameOrigin(moved.origin);
}
