// QV_KeyboardViewController's layouts and panel geometry: creation from the interface
// description (with the keys' alternates, the keyboard layout's titles and the keys' appearance),
// which container shows, the panel's aspect ratio and minimum size per layout, the resize when the
// layout switches, the layout key and the close button.
#include "agent/ZNTProcessManager.h"
#include "agent/hid/MyHIDDevice.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/carbon/TextInputSources.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProcessInfo.h"
#include "shared/settings/Quorprefs.h"

#include <algorithm>
#include <cmath>

namespace {

struct Layout {
    NSSize aspectRatio;
    NSSize minSize;
};
constexpr Layout kStandardLayout{{3.0, 1.3}, {450, 200}};
constexpr Layout kFunctionLayout{{3.0, 0.34}, {450, 100}};

// The argument that starts the agent for the login window; matched exactly, case included.
constexpr const char* kLoginArgument = "login";

void sendToApplicationDelegate(const char* selector) {
    if (const auto& delegate = NSApplication::sharedApplication()->delegate()) delegate->performSelector(selector, nullptr);
}

}  // namespace

bool QV_KeyboardViewController::initWithNibName(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle) {
    if (!NSViewController::initWithNibName(std::move(nibName), std::move(bundle))) return false;
    hidDevice_ = std::make_shared<MyHIDDevice>();
    if (NSView* keyboard = view()) {
        // Key pictures and pressed keys may reach past the view's edge.
        keyboard->setWantsLayer(true);
        if (CALayer* layer = keyboard->layer()) layer->setMasksToBounds(false);
    }
    setKeyboardDisplayType(kStandardKeyboard);
    std::shared_ptr<NSBundle> resources = nibBundle() ? nibBundle() : NSBundle::mainBundle();
    if (resources) keyAlternates_ = QV_KeyAlternates::fromBundle(*resources);
    NSNotificationCenter::defaultCenter()->addObserver(this, "keyboardLayoutChanged:",
                                                       kTISNotifySelectedKeyboardInputSourceChanged, nullptr);
    keyboardLayoutChanged(nullptr);
    NSDistributedNotificationCenter::defaultCenter()->addObserver(
        this, "keyboardAppearancePrefChanged", std::string(quorprefs::kAppearanceChangedNotification), std::nullopt);
    keyboardAppearancePrefChanged();
    return true;
}

void QV_KeyboardViewController::setKeyboardDisplayType(int32_t type) {
    keyboardDisplayType_ = type;
    if (type != kStandardKeyboard && type != kFunctionKeyboard) return;
    const Layout& layout = type == kFunctionKeyboard ? kFunctionLayout : kStandardLayout;
    NSView* keyboard = view();
    if (NSWindow* window = keyboard ? keyboard->window() : nullptr) {
        window->setAspectRatio(layout.aspectRatio);
        window->setMinSize(layout.minSize);
    }
    if (standardKeyContainerView_) standardKeyContainerView_->setHidden(type != kStandardKeyboard);
    if (functionKeyContainerView_) functionKeyContainerView_->setHidden(type != kFunctionKeyboard);
}

void QV_KeyboardViewController::toggleKeyboard() {
    unsetKeys();
    if (keyboardDisplayType_ == kStandardKeyboard)
        setKeyboardDisplayType(kFunctionKeyboard);
    else if (keyboardDisplayType_ == kFunctionKeyboard)
        setKeyboardDisplayType(kStandardKeyboard);
    resizeWindowToAspectRatio();
}

void QV_KeyboardViewController::resizeWindowToAspectRatio() {
    NSView* keyboard = view();
    NSWindow* window = keyboard ? keyboard->window() : nullptr;
    if (!window) return;
    NSRect frame = window->frame();
    NSSize ratio = window->aspectRatio();
    double height = ratio.height / ratio.width * frame.size.width;
    // A panel that never had a ratio (another type before any layout) keeps its frame rather than
    // collapsing.
    if (!std::isfinite(height) || height < 0) return;
    double top = frame.origin.y + frame.size.height;
    window->setFrame({{frame.origin.x, top - height}, {frame.size.width, height}}, true);
}

void QV_KeyboardViewController::toggleKeyboard(NSObject*) { sendToApplicationDelegate("changeKeyboardType:"); }

void QV_KeyboardViewController::closeButtonPressed(NSObject*) {
    const std::vector<std::string> arguments = NSProcessInfo::processInfo()->arguments();
    if (std::find(arguments.begin(), arguments.end(), kLoginArgument) != arguments.end()) return;
    if (ZNTProcessManager::manager()->lastProcessName() == ZNTProcessManager::kLoginWindowProcessName) return;
    sendToApplicationDelegate("toggleWindow:");
}
