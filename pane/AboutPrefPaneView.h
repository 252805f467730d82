#pragma once
// The About tab: the line with the pane's version and the link to the support downloads page.
// Main thread only.
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"

#include <memory>
#include <string>

class Value;

class AboutPrefPaneView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    std::shared_ptr<NSTextField> textField;

    // The tab's refresh: "Quorva System Software version %@" with the pane bundle's CFBundleVersion.
    void display() override;
    // Opens the support downloads page in the user's web browser.
    void gotoSite(NSObject* sender);

    static constexpr const char* kSupportDownloadsURL = "https://www.quorva.com/support/downloads";
    // A value as the "%@" format prints it: a string as it is, a number in its shortest form,
    // nothing as "(null)".
    static std::string formatObject(const Value* value);
};
