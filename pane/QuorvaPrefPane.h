#pragma once
// The pane's principal class: owns the tab view (Keyboard, Display, System, About), writes the
// settings defaults once its interface has loaded, refreshes whichever tab becomes visible, and
// selects the tab that the agent's tab request names. Main thread only.
#include "platform/appkit/NSPreferencePane.h"
#include "platform/appkit/NSTabView.h"

#include <cstdint>
#include <memory>
#include <optional>

class NSNotification;

class QuorvaPrefPane : public NSPreferencePane, public NSTabViewDelegate {
public:
    static void registerClass();

    // The tabView outlet. (Its member name carries an underscore: tabView is also the name of the
    // tab view delegate's method.)
    std::shared_ptr<NSTabView> tabView_;

    // Registers goToTab: for "com.quorva.quorprefs.gototab" from any sender, for good.
    bool initWithBundle(std::shared_ptr<NSBundle> bundle) override;
    void mainViewDidLoad() override;
    void setupDefaults();
    void willSelect() override {}
    void didSelect() override;
    // tabView:didSelectTabViewItem:
    void tabView(NSTabView* tabView, NSTabViewItem* didSelectTabViewItem) override;
    void goToTab(NSNotification* notification);

    // The index a tab request names: its "value" as a 64-bit integer (reals truncated toward zero),
    // 0 without user information or without the entry; nullopt for anything that is no number or
    // does not fit (strings, arrays, dictionaries, NaN, infinities).
    static std::optional<int64_t> requestedTabIndex(const NSNotification& notification);
};
