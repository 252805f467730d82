/*
 * Checks disk, system version and TRIM state, shows the result in the tab's controls, and handles
 * the clicks on them. display runs the whole refresh; updateSystemStatus does the TRIM part and
 * shares the state kept by ZNTTrimManager. While that state is 0 it may start a probe, which
 * returns at once; the manager's notification later leads through systemProfileFinished into the
 * same update. Outlets are tested before use, so the view also works with some of them
 * unconnected.
 */
#include "pane/SystemPrefPaneView.h"

#include "pane/ZNTTrimEnablerUtils.h"
#include "pane/ZNTTrimManager.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/system/SystemPath.h"
#include "shared/settings/SettingsDomain.h"

#include <cctype>
#include <limits>
#include <vector>

namespace {

constexpr const char* kSystemVersionPath = "/System/Library/CoreServices/SystemVersion.plist";

// Gives at least one piece, and keeps empty ones: "10.9.5" gives "10", "9" and "5", "10." gives
// "10" and "", and empty text gives one empty piece. A caller may therefore read the first piece
// without a size check. The pieces are views into text and must not outlive it.
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

}  // namespace

// Binds the names to the members as strings, so renaming a member alone leaves the registered name
// as it was. awakeFromNib uses "systemProfileFinished:" in the same spelling.
void SystemPrefPaneView::registerClass() {
    ClassBuilder<SystemPrefPaneView>("SystemPrefPaneView", "NSView")
        .outlet("trimContrinerView", &SystemPrefPaneView::trimContrinerView)
        .outlet("brightnessContainerView", &SystemPrefPaneView::brightnessContainerView)
        .outlet("hr", &SystemPrefPaneView::hr)
        .outlet("imageView", &SystemPrefPaneView::imageView)
        .outlet("trimEnabledButton", &SystemPrefPaneView::trimEnabledButton)
        .outlet("brightnessOverrideButton", &SystemPrefPaneView::brightnessOverrideButton)
        .outlet("cancelButton", &SystemPrefPaneView::cancelButton)
        .outlet("progress", &SystemPrefPaneView::progress)
        .outlet("trimSSDStatus", &SystemPrefPaneView::trimSSDStatus)
        .outlet("trimSystemStatus", &SystemPrefPaneView::trimSystemStatus)
        .outlet("trimHardwareStatus", &SystemPrefPaneView::trimHardwareStatus)
        .action("systemProfileFinished:", &SystemPrefPaneView::systemProfileFinished)
        .action("trimEnabledButtonPressed:", &SystemPrefPaneView::trimEnabledButtonPressed)
        .action("brightnessOverrideValueChanged:", &SystemPrefPaneView::brightnessOverrideValueChanged)
        .action("cancelInstall:", &SystemPrefPaneView::cancelInstall);
}

void SystemPrefPaneView::awakeFromNib() {
    // The null object accepts the notification from any poster. It also comes after a read that
    // gave no answer, which is what lets updateSystemStatus start the next probe.
    NSNotificationCenter::defaultCenter()->addObserver(this, "systemProfileFinished:", kSystemProfileCompletedNotification,
                                                       nullptr);
}

void SystemPrefPaneView::display() {
    updateSystemStatus();
    if (brightnessOverrideButton)
        brightnessOverrideButton->setState(long(int32_t(getUnsignedIntFromKey(
            quorprefs::kMinBrightnessOverride, quorprefs::kDomain, quorprefs::kMinBrightnessOverrideFallback))));
}

void SystemPrefPaneView::updateSystemStatus() {
    bool ssdPresent = ZNTTrimEnablerUtils::quorvaSSDDetected();
    if (trimSSDStatus) trimSSDStatus->setStringValue(ssdPresent ? "Detected" : "Not Detected");

    // Returns before the manager is asked, so this path starts no probe and leaves the install
    // button alone; its container is hidden.
    if (!systemVersionSupportsTrim()) {
        if (trimSystemStatus) trimSystemStatus->setStringValue("Not Compatible");
        if (trimContrinerView) trimContrinerView->setHidden(true);
        if (hr) hr->setHidden(true);
        moveBrightnessToMiddle();
        return;
    }

    if (trimSystemStatus) trimSystemStatus->setStringValue("Compatible");
    ZNTTrimManager* manager = ZNTTrimManager::sharedManager();
    // Read once, before a probe may start. The probe's answer arrives later, so the status line
    // and the button below work from the same value.
    int64_t state = manager->trimDetectedOnSystem();
    if (state == -1) {
        if (trimHardwareStatus) trimHardwareStatus->setStringValue("TRIM Not Enabled");
    } else if (state == 0 && manager->probesRunning() == 0) {
        // While a probe runs, refreshes skip this branch and leave the line as it is. The manager
        // lowers its running count before it posts, so the refresh after a first unanswered read
        // finds 0 running and 1 unanswered and probes again; after the third it finds 3 and shows
        // the text instead.
        if (manager->unansweredProbes() < kUnansweredProbeLimit)
            ZNTTrimEnablerUtils::querySystemForTrimStatus();
        else if (trimHardwareStatus)
            // The hardware report never answered: say so rather than leave the line blank.
            trimHardwareStatus->setStringValue(kTrimStatusUnavailable);
    } else if (state == 1) {
        if (trimHardwareStatus) trimHardwareStatus->setStringValue("TRIM Enabled");
    }
    updateTrimButton(ssdPresent, state);
}

// The button can be pressed only when the SSD is present and the state is known. With an SSD,
// state 1 gives a set mark, "Un-install TRIM Support" and an enabled button; state 0 leaves the
// mark as it was, shows "Install TRIM Support" and disables the button. Without an SSD it is
// disabled whatever the state.
void SystemPrefPaneView::updateTrimButton(bool ssdPresent, int64_t trimState) {
    if (!trimEnabledButton) return;
    if (ssdPresent && trimState == -1) trimEnabledButton->setState(NSOffState);
    if (ssdPresent && trimState == 1) trimEnabledButton->setState(NSOnState);
    bool known = ssdPresent && (trimState == 1 || trimState == -1);
    trimEnabledButton->setTitle(ssdPresent && trimState == 1 ? "Un-install TRIM Support" : "Install TRIM Support");
    trimEnabledButton->setEnabled(known);
}

void SystemPrefPaneView::moveBrightnessToMiddle() {
    if (!brightnessContainerView) return;
    // From the container's present frame each time; on a tab of constant height it lands on the
    // same place.
    NSRect frame = brightnessContainerView->frame();
    // Half the tab's height less half the container's: a tab 300 high and a container 80 high give
    // 150 - 40 = 110. Only y is computed; x and the size come from the present frame.
    frame.origin.y = NSHeight(this->frame()) / 2 - NSHeight(frame) / 2;
    brightnessContainerView->setFrame(NSIntegralRect(frame));
}

void SystemPrefPaneView::systemProfileFinished(NSNotification*) { updateSystemStatus(); }

int32_t SystemPrefPaneView::componentIntValue(std::string_view component) {
    size_t at = 0;
    while (at < component.size() && std::isspace(static_cast<unsigned char>(component[at]))) ++at;
    bool negative = false;
    // At most one sign is taken, so "+-5" stops at the second sign and gives 0.
    if (at < component.size() && (component[at] == '+' || component[at] == '-')) negative = component[at++] == '-';
    // Accumulated in 64 bits and clamped once past the 32-bit range, so no length of digits overflows.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    // The limit is one above the largest int32_t because the negative range reaches one further:
    // "4294967296" stops at 2147483648, which becomes 2147483647 without a sign and -2147483648
    // with a minus.
    int64_t magnitude = 0;
    for (; at < component.size() && component[at] >= '0' && component[at] <= '9'; ++at)
        magnitude = std::min(limit, magnitude * 10 + (component[at] - '0'));
    if (negative) return int32_t(-magnitude);
    return int32_t(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

// An unreadable file, a root that is no dictionary, or a ProductVersion that is missing or not
// text all count as not supported.
bool SystemPrefPaneView::systemVersionSupportsTrim() {
    std::optional<Value> plist = PropertyList::readFile(systemPath(kSystemVersionPath));
    const Value::Dictionary* info = plist ? plist->asDictionary() : nullptr;
    if (!info) return false;
    auto entry = info->find("ProductVersion");
    const std::string* version = entry == info->end() ? nullptr : entry->second.asString();
    if (!version) return false;
    // The pieces point into the string held by plist, which lives until the method returns.
    std::vector<std::string_view> parts = splitAtDots(*version);
    // Compares numbers, not text: "10.9.5" gives 10 and 9 and passes, "10.10" gives 10 and 10 and
    // does not. The size test must come before parts[1], since "10" has one piece only.
    return componentIntValue(parts[0]) == 10 && parts.size() > 1 && componentIntValue(parts[1]) == 9;
}

// Opens the package that matches the new state: a mark just set opens TrimEnabler, one just
// cleared opens TrimRemover. The manager's state is not changed here.
void SystemPrefPaneView::trimEnabledButtonPressed(NSObject* sender) {
    auto* button = dynamic_cast<NSControl*>(sender);
    if (!button) return;
    // The toggle has already taken the clicked state.
    const char* package = button->state() == NSOnState ? "TrimEnabler" : "TrimRemover";
    auto bundle = NSBundle::bundleForClass<SystemPrefPaneView>();
    std::optional<std::string> path = bundle ? bundle->pathForResource(package, "pkg") : std::nullopt;
    NSWorkspace::sharedWorkspace()->openFile(path);  // a missing package opens nothing
    // Blocks a second click. The button stays disabled until updateTrimButton next runs with an
    // SSD present and a known state, which also sets the mark back to what the manager holds.
    button->setEnabled(false);
}

void SystemPrefPaneView::brightnessOverrideValueChanged(NSObject*) {
    if (!brightnessOverrideButton) return;
    // Any state other than off, a mixed one included, is stored as 1.
    int32_t state = brightnessOverrideButton->state() == NSOffState ? 0 : 1;
    quorprefs::writeChangedSetting(quorprefs::kMinBrightnessOverride, Value(state));
}

// The flag and the cancel button change at once, while the progress indicator runs on for two
// seconds and the full refresh follows it.
void SystemPrefPaneView::cancelInstall(NSObject*) {
    setInstalling(false);
    if (cancelButton) cancelButton->setHidden(true);
    // The queued step holds the view, so it runs even if the tab went away meanwhile.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(),
                   [self = sharedFrom(this)] {
                       if (!self) return;
                       if (self->progress) self->progress->stopAnimation(nullptr);
                       self->display();
                   });
}

// The namespace must be named: a plain call would find this member first and recurse without end.
uint32_t SystemPrefPaneView::getUnsignedIntFromKey(std::string_view key, std::string_view appID, int32_t fallback) {
    return quorprefs::getUnsignedIntFromKey(key, appID, fallback);
}
