// AppDelegate's launch, hot key and status menu.
#include "agent/AppDelegate.h"

#include "agent/WacomDriverHelper.h"
#include "agent/ZNTProcessManager.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/carbon/HotKeyCenter.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSAppleScript.h"
#include "shared/display/ZNTDisplayManager.h"
#include "shared/settings/SettingsDomain.h"

namespace {

constexpr long kStatusItemPriority = 1001;

// The tag of a menu item or control; 0 for anything else, as for no sender.
long tagOf(const NSObject* sender) {
    if (auto* item = dynamic_cast<const NSMenuItem*>(sender)) return item->tag();
    if (auto* control = dynamic_cast<const NSView*>(sender)) return control->tag();
    return 0;
}

long stateOf(const NSObject* sender) {
    if (auto* item = dynamic_cast<const NSMenuItem*>(sender)) return item->state();
    if (auto* control = dynamic_cast<const NSControl*>(sender)) return control->state();
    return NSOffState;
}

void setStateOf(NSObject* sender, long state) {
    if (auto* item = dynamic_cast<NSMenuItem*>(sender)) item->setState(state);
    else if (auto* control = dynamic_cast<NSControl*>(sender)) control->setState(state);
}

// The quarter turn after `orientation`; anything outside the four orientations stays as it is.
int nextOrientation(int orientation, bool clockwise) {
    switch (orientation) {
    case 0: return clockwise ? 270 : 90;
    case 90: return clockwise ? 0 : 180;
    case 180: return clockwise ? 90 : 270;
    case 270: return clockwise ? 180 : 0;
    default: return orientation;
    }
}

}  // namespace

void AppDelegate::registerClass() {
    ClassBuilder<AppDelegate>("AppDelegate", "NSObject")
        .outlet("window", &AppDelegate::window)
        .outlet("statusMenu", &AppDelegate::statusMenu)
        .outlet("keyboardHiddenAtStartItem", &AppDelegate::keyboardHiddenAtStartItem)
        .outlet("rotation0Item", &AppDelegate::rotation0Item)
        .outlet("rotation90Item", &AppDelegate::rotation90Item)
        .outlet("rotation180Item", &AppDelegate::rotation180Item)
        .outlet("rotation270Item", &AppDelegate::rotation270Item)
        .outlet("keyboardTypeStandard", &AppDelegate::keyboardTypeStandard)
        .outlet("keyboardTypeFunction", &AppDelegate::keyboardTypeFunction)
        .action("toggleWindow:", &AppDelegate::toggleWindow)
        .action("_toggleWindow", &AppDelegate::_toggleWindow)
        .action("changeKeyboardType:", &AppDelegate::changeKeyboardType)
        .action("changeKeyboardHiddenAtStart:", &AppDelegate::changeKeyboardHiddenAtStart)
        .action("rotateScreen:", &AppDelegate::rotateScreen)
        .action("rotateClockwise:", &AppDelegate::rotateClockwise)
        .action("rotateCounterClockwise:", &AppDelegate::rotateCounterClockwise)
        .action("openPrefs:", &AppDelegate::openPrefs)
        .action("exitApp:", &AppDelegate::exitApp)
        .action("screensaverDidStart:", &AppDelegate::screensaverDidStart)
        .action("screensaverWillStop:", &AppDelegate::screensaverWillStop)
        .action("screensaverDidStop:", &AppDelegate::screensaverDidStop)
        .action("screenDidLock:", &AppDelegate::screenDidLock)
        .action("screenDidUnlock:", &AppDelegate::screenDidUnlock)
        .action("loginWindowActivated", &AppDelegate::loginWindowActivated)
        .action("keyboardDimsPrefChanged", &AppDelegate::keyboardDimsPrefChanged)
        .action("autoShowPrefChanged", &AppDelegate::autoShowPrefChanged)
        .action("textFocusChanged:", &AppDelegate::textFocusChanged)
        .action("resetWindowPosition:", static_cast<void (AppDelegate::*)(NSNotification*)>(
                                            &AppDelegate::resetWindowPosition))
        .action("resetWindowPosition",
                static_cast<void (AppDelegate::*)()>(&AppDelegate::resetWindowPosition));
}

void AppDelegate::applicationDidFinishLaunching(NSNotification*) {
    std::shared_ptr<NSPanel> panel = window.lock();

    setupDefaults();
    if (panel) {
        panel->setCanBecomeVisibleWithoutLogin(true);
        panel->setAlphaValue(desiredAlpha());
    }
    ZNTProcessManager::manager();

    std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
    ZNTDisplayManager::sharedManager()->setCallback([weakSelf](int) {
        if (auto self = weakSelf.lock()) self->updateMenuRotationStatus();
    });

    auto controller = std::make_shared<QV_KeyboardViewController>();
    keyboardController = controller->initWithNibName("QV_KeyboardViewController", nullptr) ? controller : nullptr;
    if (panel && keyboardController && keyboardController->view())
        if (NSView* content = panel->contentView()) content->addSubview(keyboardController->sharedView());

    myStatusItem = NSStatusBar::systemStatusBar()->_statusItemWithLength(NSSquareStatusItemLength, kStatusItemPriority);

    hotkeyCenter = HotKeyCenter::sharedHotKeyCenter();
    registerHotkey();

    myStatusItem->setImage(NSImage::imageNamed("status_item_icon"));
    myStatusItem->setAlternateImage(NSImage::imageNamed("status_item_icon_highlighted"));
    myStatusItem->setHighlightMode(true);
    myStatusItem->setMenu(statusMenu);

    readHiddenAtStart([weakSelf](bool hidden, bool markIsCurrent) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (markIsCurrent) self->setHiddenAtStartMark(hidden);
        self->applyStartupVisibility(hidden);
    });

    observeNotifications();
    autoShowPrefChanged();

    WacomDriverHelper::sharedHelper();
}

void AppDelegate::updateMenuRotationStatus() {}

void AppDelegate::registerHotkey() {
    hotkeyCenter->registerHotKeyWithKeyCode(kToggleHotKeyCode, kToggleHotKeyFlags, this, "_toggleWindow", nullptr);
}

void AppDelegate::unregisterHotkey() { hotkeyCenter->unregisterAllHotKeys(); }

void AppDelegate::menuWillOpen(NSMenu*) {
    std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
    readHiddenAtStart([weakSelf](bool hidden, bool markIsCurrent) {
        if (auto self = weakSelf.lock(); self && markIsCurrent) self->setHiddenAtStartMark(hidden);
    });
}

void AppDelegate::menuDidClose(NSMenu*) {}

void AppDelegate::changeKeyboardHiddenAtStart(NSObject* sender) {
    bool wanted = stateOf(sender) == NSOffState;
    setStateOf(sender, wanted ? NSOnState : NSOffState);
    // The user's flip is the newest word on the mark: answers of reads started before it are stale.
    hiddenAtStartMarkFrom_ = ++hiddenAtStartReads_;

    std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
    readHiddenAtStart([weakSelf, wanted](bool stored, bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        // A mark that disagreed with the stored flag is only brought into line: nothing is written.
        if (wanted && !stored) self->touchFileForHiddenAtStart();
        if (!wanted && stored) self->untouchFileForHiddenAtStart();
    });
}

void AppDelegate::changeKeyboardType(NSObject* sender) {
    if (sender && stateOf(sender) == NSOnState) return;
    if (keyboardTypeStandard) keyboardTypeStandard->setState(NSOffState);
    if (keyboardTypeFunction) keyboardTypeFunction->setState(NSOffState);
    _changeKeyboardType(tagOf(sender));
}

void AppDelegate::_changeKeyboardType(long) {
    if (!keyboardController) return;
    keyboardController->toggleKeyboard();
    switch (keyboardController->keyboardDisplayType()) {
    case kStandardKeyboard:
        if (keyboardTypeStandard) keyboardTypeStandard->setState(NSOnState);
        break;
    case kFunctionKeyboard:
        if (keyboardTypeFunction) keyboardTypeFunction->setState(NSOnState);
        break;
    default:
        break;
    }
}

void AppDelegate::rotateScreen(NSObject* sender) {
    ZNTDisplayManager::sharedManager()->setCurrentOrientation(static_cast<int32_t>(tagOf(sender)));
}

void AppDelegate::rotateClockwise(NSObject*) {
    ZNTDisplayManager* display = ZNTDisplayManager::sharedManager();
    display->setCurrentOrientation(nextOrientation(display->currentOrientation(), true));
}

void AppDelegate::rotateCounterClockwise(NSObject*) {
    ZNTDisplayManager* display = ZNTDisplayManager::sharedManager();
    display->setCurrentOrientation(nextOrientation(display->currentOrientation(), false));
}

void AppDelegate::openPrefs(NSObject* sender) {
    NSAppleScript script{std::string(kOpenPaneScript)};
    script.executeAndReturnError(nullptr);
    // The tab is read from the sender when the request goes out; the sender lives until then.
    std::shared_ptr<NSObject> keptSender = sharedFrom(sender);
    long tag = tagOf(sender);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(kGoToTabDelay * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [keptSender, tag] { quorprefs::postGoToTab(int32_t(keptSender ? tagOf(keptSender.get()) : tag)); });
}

void AppDelegate::exitApp(NSObject*) { NSApplication::sharedApplication()->terminate(this); }
