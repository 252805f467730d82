/*
 * Ties the keyboard controller's outlets and actions to their registered names, passes settings
 * reads on to quorprefs, and reads and writes the on/off state of the key buttons. The buttons
 * themselves hold that state, so a read looks up one tagged view, a write walks the whole view
 * tree, and the bulk release goes through the two containers. A missing view or container reads as
 * off and is skipped on writing.
 */
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/ClassRegistry.h"
#include "shared/settings/SettingsDomain.h"

#include <string>

void QV_KeyboardViewController::registerClass() {
    // toggleKeyboard is overloaded, so the cast selects the version that takes a sender; without
    // it the member pointer would be ambiguous.
    ClassBuilder<QV_KeyboardViewController>("QV_KeyboardViewController", "NSViewController")
        .outlet("standardKeyContainerView", &QV_KeyboardViewController::standardKeyContainerView_)
        .outlet("functionKeyContainerView", &QV_KeyboardViewController::functionKeyContainerView_)
        .outlet("closeButton", &QV_KeyboardViewController::closeButton_)
        .outlet("titleView", &QV_KeyboardViewController::titleView_)
        .action("keyPressed:", &QV_KeyboardViewController::keyPressed)
        .action("toggleKeyboard:", static_cast<void (QV_KeyboardViewController::*)(NSObject*)>(
                                       &QV_KeyboardViewController::toggleKeyboard))
        .action("closeButtonPressed:", &QV_KeyboardViewController::closeButtonPressed)
        .action("keyboardLayoutChanged:", &QV_KeyboardViewController::keyboardLayoutChanged)
        .action("keyboardAppearancePrefChanged", &QV_KeyboardViewController::keyboardAppearancePrefChanged);
}

uint32_t QV_KeyboardViewController::getUnsignedIntFromKey(std::string_view key, std::string_view appID,
                                                         int32_t fallback) const {
    return quorprefs::getUnsignedIntFromKey(key, appID, fallback);
}

bool QV_KeyboardViewController::canCompletelyDim() const {
    return getUnsignedIntFromKey(quorprefs::kMinBrightnessOverride, quorprefs::kDomain,
                                 quorprefs::kMinBrightnessOverrideFallback) == 0;
}

namespace {

template <class Visit>
void forEachControlWithTag(NSView* view, long tag, const Visit& visit) {
    if (!view) return;
    // A tagged view that is not a control is passed over, but the walk still goes on into its
    // subviews.
    if (view->tag() == tag)
        if (auto* control = view->asControl()) visit(*control);
    // The walk goes on after a match, which is how a tag present in both layouts reaches both
    // buttons.
    for (const auto& subview : view->subviews()) forEachControlWithTag(subview.get(), tag, visit);
}

// Goes one level deep only, so a control nested inside another subview keeps its state.
void setDirectSubviewsOff(NSView* container) {
    if (!container) return;
    for (const auto& subview : container->subviews())
        if (auto* control = subview->asControl()) control->setState(NSOffState);
}

}  // namespace

long QV_KeyboardViewController::buttonStateForTag(long tag) {
    NSView* root = view();
    NSView* tagged = root ? root->viewWithTag(tag) : nullptr;
    auto* control = tagged ? tagged->asControl() : nullptr;
    return control ? control->state() : NSOffState;
}

void QV_KeyboardViewController::setButtonsWithTag(long tag, long state) {
    forEachControlWithTag(view(), tag, [state](NSControl& control) { control.setState(state); });
}

void QV_KeyboardViewController::setContainerButtonsOff() {
    setDirectSubviewsOff(standardKeyContainerView_.get());
    setDirectSubviewsOff(functionKeyContainerView_.get());
}
