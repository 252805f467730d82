// AppDelegate's side of the shared settings: the defaults, the readers, the command runner and the
// hidden-at-start marker with its background reads.
#include "agent/AppDelegate.h"

#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/foundation/Dispatch.h"
#include "shared/settings/CommandRunner.h"
#include "shared/settings/HiddenAtStartMarker.h"
#include "shared/settings/SettingsDomain.h"

void AppDelegate::setupDefaults() { quorprefs::setupDefaults(quorprefs::Deliverable::Agent); }

float AppDelegate::getFloatFromKey(std::string_view key, std::string_view appID, float fallback) const {
    return quorprefs::getFloatFromKey(key, appID, fallback);
}

float AppDelegate::getKeyboardDimsPrefs() const {
    return getFloatFromKey(quorprefs::kKeyboardTransparancy, quorprefs::kDomain, quorprefs::kAgentTransparancyFallback);
}

bool AppDelegate::getKeyboardHiddenAtStartPrefs_deprecated() { return quorprefs::readHiddenAtStart(); }

void AppDelegate::touchFileForHiddenAtStart() { quorprefs::touchFileForHiddenAtStart(); }

void AppDelegate::untouchFileForHiddenAtStart() { quorprefs::untouchFileForHiddenAtStart(); }

std::optional<std::string> AppDelegate::runCommand(const std::string& commandLine,
                                                   std::function<void(NSTask*)> handler) {
    return quorprefs::runCommand(commandLine, std::move(handler));
}

void AppDelegate::getKeyboardHiddenAtStartWithBlock(std::function<void(bool hidden)> block) {
    // Kept until the read has ended.
    std::shared_ptr<AppDelegate> self = sharedFrom(this);
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [self, block = std::move(block)] {
        bool hidden = self ? self->getKeyboardHiddenAtStartPrefs_deprecated() : quorprefs::readHiddenAtStart();
        if (block) block(hidden);
    });
}

void AppDelegate::readHiddenAtStart(std::function<void(bool hidden, bool markIsCurrent)> answered) {
    uint64_t read = ++hiddenAtStartReads_;
    std::weak_ptr<AppDelegate> weakSelf = sharedFrom(this);
    getKeyboardHiddenAtStartWithBlock([weakSelf, read, answered = std::move(answered)](bool hidden) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf, read, answered, hidden] {
            auto self = weakSelf.lock();
            if (!self) return;
            // Reads may finish out of order: only one newer than whatever set the mark last may set it.
            bool markIsCurrent = read > self->hiddenAtStartMarkFrom_;
            if (markIsCurrent) self->hiddenAtStartMarkFrom_ = read;
            answered(hidden, markIsCurrent);
        });
    });
}

void AppDelegate::setHiddenAtStartMark(bool hidden) {
    if (keyboardHiddenAtStartItem) keyboardHiddenAtStartItem->setState(hidden ? NSOnState : NSOffState);
}
