#pragma once
// One tab of a tab view: its label, identifier and the view it shows while selected.
// Main thread only.
#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>

class NSTabView;
class NSView;

class NSTabViewItem : public NSObject {
public:
    NSTabViewItem();
    explicit NSTabViewItem(std::string identifier);  // initWithIdentifier:

    static void registerClass();

    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    NSView* view() const { return view_.get(); }
    const std::shared_ptr<NSView>& sharedView() const { return view_; }
    void setView(std::shared_ptr<NSView> view);

    // The tab view that holds the item (not owned), or nullptr.
    NSTabView* tabView() const { return tabView_; }
    void setTabView(NSTabView* tabView) { tabView_ = tabView; }

private:
    std::string label_;
    std::string identifier_;
    std::shared_ptr<NSView> view_;
    NSTabView* tabView_ = nullptr;
};
