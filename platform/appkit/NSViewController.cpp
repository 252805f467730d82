/*
 * Fills the view on demand: the first access makes the one load attempt, during which the "view"
 * outlet registered here calls setView on the controller, so loadView judges success by what view_
 * holds afterwards.
 */
#include "platform/appkit/NSViewController.h"

#include "platform/appkit/NSView.h"
#include "platform/appkit/NibLoader.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"

#include <cstdio>

void NSViewController::registerClass() {
    ClassBuilder<NSViewController>("NSViewController", "NSResponder").outlet("view", &NSViewController::setView);
}

bool NSViewController::initWithNibName(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle) {
    if (weak_from_this().expired()) return false;
    nibName_ = std::move(nibName);
    nibBundle_ = bundle ? std::move(bundle) : NSBundle::mainBundle();
    return true;
}

NSView* NSViewController::view() { return sharedView().get(); }

const std::shared_ptr<NSView>& NSViewController::sharedView() {
    if (!view_ && !loadAttempted_) {
        // Set before loading, so that a loadView that itself asks for the view does not recurse,
        // and a failed load is not tried again on later calls. A view given through setView
        // beforehand skips both loadView and viewDidLoad.
        loadAttempted_ = true;
        loadView();
        if (view_) viewDidLoad();
    }
    return view_;
}

void NSViewController::setView(std::shared_ptr<NSView> view) { view_ = std::move(view); }

void NSViewController::loadView() {
    if (!nibName_) {
        loadError_ = className() + ": no interface description to load the view from";
    } else if (!NibLoader::loadNibNamed(*nibName_, nibBundle_, sharedFrom(static_cast<NSObject*>(this)), &loadError_)) {
        // loadError_ holds the loader's message.
    } else if (!view_) {
        loadError_ = *nibName_ + ".json: sets no \"view\" outlet of the file's owner";
    }
    if (!loadError_.empty()) std::fprintf(stderr, "%s\n", loadError_.c_str());
}
