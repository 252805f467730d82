/*
 * Finds preference pane bundles, loads them and swaps their main views in and out of a single
 * window. A request enters at showPane, which resolves the bundle with findPane, gets the pane
 * from load and then exchanges the views; a failure in either step ends in showMessage instead.
 * The window, the message field, the current pane and the map of loaded panes are shared by these
 * steps, and the window shows either a pane's view or the message. Panes stay in the map after
 * they leave the window, so showing one again reuses the same object.
 */
#include "platform/appkit/PreferencePaneHost.h"

#include "platform/appkit/NSPreferencePane.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/ProductLayout.h"
#include "platform/system/SystemLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kLogError = 3;
constexpr NSSize kEmptyWindowSize{668, 120};

// An empty variable counts as unset. With neither variable usable the result is empty, and
// searchDirectories drops it.
std::string userPanesDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::string(data) + "/quorva/panes";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/quorva/panes";
    return {};
}

}  // namespace

PreferencePaneHost& PreferencePaneHost::shared() {
    static auto* host = new PreferencePaneHost;  // its panes are never unloaded
    return *host;
}

std::vector<std::string> PreferencePaneHost::searchDirectories() {
    std::vector<std::string> dirs;
    for (std::string dir : {productLayout().bundles, userPanesDirectory()})
        if (!dir.empty()) dirs.push_back(std::move(dir));
    return dirs;
}

std::vector<std::shared_ptr<NSBundle>> PreferencePaneHost::availablePanes() {
    std::vector<std::shared_ptr<NSBundle>> panes;
    for (const auto& dir : searchDirectories()) {
        std::vector<fs::path> found;
        std::error_code ec;
        // With the error code passed in, a folder that is missing or cannot be opened gives an
        // empty loop instead of an exception.
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".prefPane") found.push_back(entry.path());
        std::sort(found.begin(), found.end());  // the same order on every run
        for (const auto& path : found)
            if (auto bundle = NSBundle::bundleWithPath(path.string())) panes.push_back(bundle);
    }
    return panes;
}

std::shared_ptr<NSBundle> PreferencePaneHost::findPane(std::string_view identifierOrPath) {
    if (identifierOrPath.find('/') != std::string_view::npos) return NSBundle::bundleWithPath(std::string(identifierOrPath));
    // The first match wins, so a pane in the product's folder hides one with the same identifier
    // in the user's folder.
    for (const auto& bundle : availablePanes())
        if (bundle->bundleIdentifier() == identifierOrPath) return bundle;
    return nullptr;
}

NSWindow& PreferencePaneHost::window() {
    if (!window_) {
        window_ = std::make_shared<NSWindow>(NSRect{{120, 120}, kEmptyWindowSize}, NSTitledWindowMask | NSClosableWindowMask,
                                             NSBackingStoreBuffered, false);
        window_->setTitle(kWindowTitle);
        window_->setContentView(std::make_shared<NSView>(NSRect{{0, 0}, kEmptyWindowSize}));
    }
    return *window_;
}

std::shared_ptr<NSPreferencePane> PreferencePaneHost::load(const std::shared_ptr<NSBundle>& bundle, std::string* error) {
    if (auto it = panes_.find(bundle->bundlePath()); it != panes_.end()) return it->second;
    // Writes through `error` unchecked, so callers must pass a valid string; showPane passes its
    // own local one.
    auto fail = [&](const std::string& reason) -> std::shared_ptr<NSPreferencePane> {
        *error = "Cannot load the pane " + bundle->bundlePath() + ": " + reason;
        return nullptr;
    };
    std::string reason;
    if (!bundle->load(&reason)) return fail(reason);
    auto className = bundle->principalClassName();
    if (!className) return fail("its Info.plist names no NSPrincipalClass");
    if (!bundle->principalClass()) return fail("unknown principal class \"" + *className + "\"");
    auto pane = std::dynamic_pointer_cast<NSPreferencePane>(ClassRegistry::shared().make(*className));
    if (!pane) return fail("the principal class \"" + *className + "\" is no NSPreferencePane");
    if (!pane->initWithBundle(bundle)) return fail("initWithBundle: of \"" + *className + "\" failed");
    if (!pane->loadMainView()) return fail(pane->loadError());
    // Stored only after every step has succeeded, so a pane that failed is tried again from the
    // start on the next request.
    panes_[bundle->bundlePath()] = pane;
    return pane;
}

bool PreferencePaneHost::showPane(std::string_view identifierOrPath, std::string* error) {
    std::string reason;
    std::shared_ptr<NSPreferencePane> pane;
    if (auto bundle = findPane(identifierOrPath))
        pane = load(bundle, &reason);
    else
        reason = "No settings pane \"" + std::string(identifierOrPath) + "\" was found";
    if (!pane) {
        showMessage(reason);
        if (error) *error = reason;
        return false;
    }

    NSWindow& win = window();
    pane->willSelect();
    NSView* content = win.contentView();
    if (message_) message_->removeFromSuperview();
    // A pane that is shown again keeps its view in place, and the superview check below then skips
    // adding it a second time.
    if (current_ && current_ != pane && current_->mainView()) current_->mainView()->removeFromSuperview();
    NSView* view = pane->mainView();
    win.setContentSize(view->frame().size);
    view->setFrameOrigin({0, 0});
    if (view->superview() != content) content->addSubview(pane->sharedMainView());
    // Set before didSelect, so currentPane() already answers the new pane when that call runs.
    current_ = pane;
    win.makeKeyAndOrderFront(nullptr);
    pane->didSelect();
    return true;
}

void PreferencePaneHost::showMessage(const std::string& line) {
    platform::systemLog(kLogError, line);
    std::fprintf(stderr, "%s\n", line.c_str());

    NSWindow& win = window();
    if (current_ && current_->mainView()) current_->mainView()->removeFromSuperview();
    // Only the selection is dropped; panes_ still owns the pane.
    current_ = nullptr;
    win.setContentSize(kEmptyWindowSize);
    if (!message_) {
        message_ = std::make_shared<NSTextField>();
        message_->setEditable(false);
        message_->setSelectable(false);
        message_->setBezeled(false);
    }
    // Centred vertically with a margin of 20 at each side: in the 668 by 120 window the field
    // starts at y = 120 / 2 - 12 = 48 and is 628 wide and 24 high, leaving 48 above it.
    message_->setFrame({{20, kEmptyWindowSize.height / 2 - 12}, {kEmptyWindowSize.width - 40, 24}});
    message_->setStringValue(line);
    // After a second failure in a row the field is still in the window and only its text changes;
    // showPane takes it out, so it has to be added again after a pane was shown.
    if (message_->superview() != win.contentView()) win.contentView()->addSubview(message_);
    win.makeKeyAndOrderFront(nullptr);
}
