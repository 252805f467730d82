/*
 * Loads a pane's main view from its bundle, with the pane as the owner whose outlet receives the
 * view. initWithBundle has to store the bundle before loadMainView runs; mainViewDidLoad follows
 * only when the load has succeeded and set a view.
 */
#include "platform/appkit/NSPreferencePane.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NibLoader.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"

#include <mutex>

NSPreferencePane::NSPreferencePane() {
    registerAppKitClasses();
    // Panes name this class as their base; it must be known before the first pane's outlets are.
    static std::once_flag registered;
    std::call_once(registered, [] { registerClass(); });
}

void NSPreferencePane::registerClass() {
    ClassBuilder<NSPreferencePane>("NSPreferencePane", "NSObject").outlet("mainView", &NSPreferencePane::setMainView);
}

bool NSPreferencePane::initWithBundle(std::shared_ptr<NSBundle> bundle) {
    // The weak reference is expired for a pane on the stack or still in its constructor.
    if (weak_from_this().expired()) return false;
    bundle_ = std::move(bundle);
    return true;
}

std::string NSPreferencePane::mainNibName() const {
    const Value* nib = bundle_ ? bundle_->objectForInfoDictionaryKey("NSMainNibFile") : nullptr;
    // A missing, non-string or empty name falls back alike.
    if (nib && nib->asString() && !nib->asString()->empty()) return *nib->asString();
    return "Main";
}

NSView* NSPreferencePane::loadMainView() {
    if (mainView_ || loadAttempted_) return mainView_.get();
    // Set before the attempt, so a failed load is not repeated: later calls return nullptr and the
    // first reason stays in loadError_.
    loadAttempted_ = true;
    if (!bundle_) {
        loadError_ = className() + ": no bundle to load the main view from";
        return nullptr;
    }
    std::string name = mainNibName();
    if (!NibLoader::loadNibNamed(name, bundle_, sharedFrom(static_cast<NSObject*>(this)), &loadError_)) return nullptr;
    if (!mainView_) {
        loadError_ = name + ".json: sets no \"mainView\" outlet of the file's owner";
        return nullptr;
    }
    mainViewDidLoad();
    return mainView_.get();
}
