#pragma once
// The base class of a preference pane: the principal class of a .prefPane bundle that the settings
// host loads and shows in its window. The host calls, in this order: initWithBundle:, loadMainView
// (which loads the bundle's main interface description with the pane as its owner and then calls
// mainViewDidLoad), willSelect, shows mainView, didSelect; the last three again each time it shows
// the pane. A pane lives until the process ends. Main thread only.
#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>

class NSBundle;
class NSView;

class NSPreferencePane : public NSObject {
public:
    NSPreferencePane();

    static void registerClass();

    // initWithBundle:: keeps the bundle. False (the platform's nil) when the pane is not owned by
    // a shared_ptr, as its interface description needs a shared owner to connect to.
    virtual bool initWithBundle(std::shared_ptr<NSBundle> bundle);
    const std::shared_ptr<NSBundle>& bundle() const { return bundle_; }

    // NSMainNibFile of the bundle's Info.plist ("Main" when it names none).
    std::string mainNibName() const;
    // Loads the main interface description once; its file owner's "mainView" outlet is the view.
    // Calls mainViewDidLoad after a successful load. nullptr when the description could not be
    // loaded or sets no main view (the reason stays in loadError()).
    virtual NSView* loadMainView();
    const std::string& loadError() const { return loadError_; }

    NSView* mainView() const { return mainView_.get(); }
    const std::shared_ptr<NSView>& sharedMainView() const { return mainView_; }
    void setMainView(std::shared_ptr<NSView> view) { mainView_ = std::move(view); }

    // Hooks for the pane; the base class does nothing.
    virtual void mainViewDidLoad() {}
    virtual void willSelect() {}
    virtual void didSelect() {}

private:
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<NSView> mainView_;
    std::string loadError_;
    bool loadAttempted_ = false;
};
