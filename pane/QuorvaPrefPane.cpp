#include "pane/QuorvaPrefPane.h"

#include "platform/appkit/NSTabViewItem.h"
#include "platform/appkit/NSView.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "shared/settings/SettingsDomain.h"

void QuorvaPrefPane::registerClass() {
    ClassBuilder<QuorvaPrefPane>("QuorvaPrefPane", "NSPreferencePane")
        .outlet("tabView", &QuorvaPrefPane::tabView_)
        .action("goToTab:", &QuorvaPrefPane::goToTab);
}

bool QuorvaPrefPane::initWithBundle(std::shared_ptr<NSBundle> bundle) {
    if (!NSPreferencePane::initWithBundle(std::move(bundle))) return false;
    // The host keeps the pane (and its code) for the life of the process, so the registration can
    // stay without being removed.
    NSDistributedNotificationCenter::defaultCenter()->addObserver(this, "goToTab:", std::string(quorprefs::kGoToTabNotification),
                                                                  std::nullopt);
    return true;
}

void QuorvaPrefPane::mainViewDidLoad() {
    NSPreferencePane::mainViewDidLoad();
    if (tabView_) tabView_->setDelegate(sharedFrom(static_cast<NSObject*>(this)));
    setupDefaults();
}

void QuorvaPrefPane::setupDefaults() { quorprefs::setupDefaults(quorprefs::Deliverable::Pane); }

void QuorvaPrefPane::didSelect() {
    NSTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    if (item && item->view()) item->view()->display();
}

void QuorvaPrefPane::tabView(NSTabView*, NSTabViewItem* item) {
    if (item && item->view()) item->view()->display();
}

std::optional<int64_t> QuorvaPrefPane::requestedTabIndex(const NSNotification& notification) {
    const Value::Dictionary* userInfo = notification.userInfo();
    if (!userInfo) return 0;
    auto entry = userInfo->find(std::string(quorprefs::kGoToTabValueKey));
    if (entry == userInfo->end()) return 0;
    // Only numbers: a string's digits, a collection or a date name no tab.
    if (!entry->second.isNumber()) return std::nullopt;
    return entry->second.integerValue();
}

void QuorvaPrefPane::goToTab(NSNotification* notification) {
    if (!notification || !tabView_) return;  // before the interface has loaded there is no tab view
    auto index = requestedTabIndex(*notification);
    // Checked as 64 bits, before narrowing: 2^32 + 1 is out of range, never tab 1.
    if (!index || *index < 0 || *index >= int64_t(tabView_->numberOfTabViewItems())) return;
    tabView_->selectTabViewItemAtIndex(long(*index));
}
