/*
 * Fills the class registry in a single pass over the AppKit classes. In AppKit's hierarchy, each
 * superclass in the list stands before its subclasses, as NSResponder, NSView, NSControl and
 * NSButton do.
 */
#include "platform/appkit/AppKitClasses.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSProgressIndicator.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSViewController.h"

#include <mutex>

void registerAppKitClasses() {
    static std::once_flag once;
    // Threads that call during the first pass wait for it to end, so they don't go on with a
    // half-filled registry. No registerClass may make an AppKit object here: that would enter the
    // same call_once again and deadlock.
    std::call_once(once, [] {
        NSResponder::registerClass();
        NSView::registerClass();
        NSControl::registerClass();
        NSCell::registerClass();
        NSButtonCell::registerClass();
        NSButton::registerClass();
        NSPopUpButton::registerClass();
        NSTextField::registerClass();
        NSSlider::registerClass();
        NSMatrix::registerClass();
        NSImageView::registerClass();
        NSProgressIndicator::registerClass();
        NSBox::registerClass();
        NSTabView::registerClass();
        NSTabViewItem::registerClass();
        NSWindow::registerClass();
        NSPanel::registerClass();
        NSApplication::registerClass();
        NSViewController::registerClass();
        NSMenu::registerClass();
        NSMenuItem::registerClass();
    });
}
