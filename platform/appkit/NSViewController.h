#pragma once
// A controller of one view loaded from an interface description: initWithNibName:bundle: names
// the description (no bundle: the main bundle), the first access of view() loads it with the
// controller as the file's owner (loadView), and the description's "view" outlet of the owner
// gives the view. Main thread only.
#include "platform/appkit/NSResponder.h"

#include <memory>
#include <optional>
#include <string>

class NSBundle;
class NSView;

class NSViewController : public NSResponder {
public:
    NSViewController() = default;

    static void registerClass();

    // initWithNibName:bundle:. Keeps the name and bundle for loadView; false (the platform's
    // nil) when the controller is not owned by a shared_ptr, as the description needs a
    // shared owner to connect.
    virtual bool initWithNibName(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle);

    const std::optional<std::string>& nibName() const { return nibName_; }
    const std::shared_ptr<NSBundle>& nibBundle() const { return nibBundle_; }

    // Loads the view on first use. nullptr when the description could not be loaded (its error
    // went to stderr and stays in loadError()) or set no view.
    NSView* view();
    const std::shared_ptr<NSView>& sharedView();
    void setView(std::shared_ptr<NSView> view);
    bool isViewLoaded() const { return view_ != nullptr; }

    // Loads the description; a subclass may build the view in code instead.
    virtual void loadView();
    // Called after the view was loaded.
    virtual void viewDidLoad() {}

    const std::string& loadError() const { return loadError_; }

private:
    std::optional<std::string> nibName_;
    std::shared_ptr<NSBundle> nibBundle_;
    std::shared_ptr<NSView> view_;
    std::string loadError_;
    bool loadAttempted_ = false;
};
