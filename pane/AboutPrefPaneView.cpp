/*
 * Fills the About tab's version line and opens the downloads page. display() looks up the version
 * in the pane's bundle and passes the result, which may be null, through formatObject into the
 * text field.
 */
#include "pane/AboutPrefPaneView.h"

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"

#include <cstdio>

void AboutPrefPaneView::registerClass() {
    ClassBuilder<AboutPrefPaneView>("AboutPrefPaneView", "NSView")
        .outlet("textField", &AboutPrefPaneView::textField)
        .action("gotoSite:", &AboutPrefPaneView::gotoSite);
}

std::string AboutPrefPaneView::formatObject(const Value* value) {
    if (!value) return "(null)";
    if (auto text = value->asString()) return *text;
    if (auto real = value->asReal()) {
        // "%.15g" drops trailing zeros, so 3.0 gives "3" and 3.25 gives "3.25"; the longest
        // result, with sign and exponent, fits in 32 bytes.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", *real);
        return buffer;
    }
    if (auto boolean = value->asBoolean()) return *boolean ? "1" : "0";
    return value->description();
}

void AboutPrefPaneView::display() {
    // The pane's own bundle, not the settings host's.
    auto bundle = NSBundle::bundleForClass<AboutPrefPaneView>();
    // Without a bundle the line still appears, ending in "(null)".
    const Value* version = bundle ? bundle->objectForInfoDictionaryKey(kCFBundleVersionKey) : nullptr;
    if (textField) textField->setStringValue("Quorva System Software version " + formatObject(version));
}

void AboutPrefPaneView::gotoSite(NSObject*) {
    if (auto url = NSURL::URLWithString(kSupportDownloadsURL)) NSWorkspace::sharedWorkspace()->openURL(*url);
}
