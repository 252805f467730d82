#include "pane/ZNTTrimManager.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSFileHandle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "shared/settings/Utf8Text.h"

namespace {

constexpr const char* kItemsKey = "_items";
constexpr const char* kTrimSupportKey = "spsata_trim_support";

// The dictionaries of an array, skipping whatever else it holds; nothing for a value that is no array.
template <class Visit>
void forEachDictionary(const Value* array, Visit visit) {
    const Value::Array* items = array ? array->asArray() : nullptr;
    if (!items) return;
    for (const Value& item : *items)
        if (const Value::Dictionary* dictionary = item.asDictionary()) visit(*dictionary);
}

const Value* entry(const Value::Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

}  // namespace

ZNTTrimManager* ZNTTrimManager::sharedManager() {
    // Deliberately never destroyed: probes still running at exit report to it.
    static ZNTTrimManager* manager = [] {
        registerClass();
        return std::make_unique<ZNTTrimManager>().release();
    }();
    return manager;
}

void ZNTTrimManager::registerClass() {
    ClassBuilder<ZNTTrimManager>("ZNTTrimManager", "NSObject")
        .action("systemProfileReadCompleted:", &ZNTTrimManager::systemProfileReadCompleted);
}

ZNTTrimManager::~ZNTTrimManager() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

int64_t ZNTTrimManager::trimStateInReport(const Value& report) {
    // Sections, their controllers, the controllers' disks: each level is an array of dictionaries
    // under "_items"; anything of another shape on the way is passed over.
    int64_t state = 0;
    forEachDictionary(&report, [&](const Value::Dictionary& section) {
        forEachDictionary(entry(section, kItemsKey), [&](const Value::Dictionary& controller) {
            forEachDictionary(entry(controller, kItemsKey), [&](const Value::Dictionary& disk) {
                const Value* trim = entry(disk, kTrimSupportKey);
                if (!trim) return;
                const std::string* text = trim->asString();
                state = text && *text == "Yes" ? 1 : -1;
            });
        });
    });
    return state;
}

int64_t ZNTTrimManager::trimStateInReportBytes(std::string_view bytes) {
    // Text that is not UTF-8 (a binary property list among it) reads as no report at all.
    if (bytes.empty() || !quorprefs::isValidUtf8(bytes)) return 0;
    // Only the entries on the report's path are kept: the rest of a report of many megabytes is
    // checked and dropped as it is read.
    std::optional<Value> report = PropertyList::parseKeeping(
        bytes, [](std::string_view key) { return key == kItemsKey || key == kTrimSupportKey; });
    return report ? trimStateInReport(*report) : 0;
}

void ZNTTrimManager::applyReport(std::string_view bytes) {
    if (int64_t state = trimStateInReportBytes(bytes)) trimDetectedOnSystem_ = state;
}

void ZNTTrimManager::systemProfileReadCompleted(NSNotification* notification) {
    if (!notification) return;
    NSNotificationCenter::defaultCenter()->removeObserver(this, NSFileHandleReadToEndOfFileCompletionNotification,
                                                          notification->object());
    // The report is read where it lies when the notification can be kept (a file handle's is
    // shared), else from a copy: a report of many megabytes is never copied on the main thread.
    std::shared_ptr<const NSNotification> kept = sharedFrom(notification);
    if (!kept) kept = std::make_shared<NSNotification>(notification->name(), nullptr,
                                                       notification->userInfo() ? std::optional(*notification->userInfo())
                                                                                : std::nullopt);
    uint64_t ticket = nextTicket_++;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [this, ticket, kept] {
        std::string_view bytes;
        if (const Value::Dictionary* userInfo = kept->userInfo()) {
            auto data = userInfo->find(NSFileHandleNotificationDataItem);
            if (data != userInfo->end())
                if (const Value::Data* read = data->second.asData())
                    bytes = std::string_view(reinterpret_cast<const char*>(read->data()), read->size());
        }
        int64_t state = trimStateInReportBytes(bytes);
        dispatch_async(dispatch_get_main_queue(), [this, ticket, state] { readParsed(ticket, state); });
    });
}

void ZNTTrimManager::readParsed(uint64_t ticket, int64_t state) {
    parsed_[ticket] = state;
    // In the order the reads finished: an earlier, larger report never overrides a later answer.
    for (auto next = parsed_.find(nextToApply_); next != parsed_.end(); next = parsed_.find(nextToApply_)) {
        if (next->second) trimDetectedOnSystem_ = next->second;
        parsed_.erase(next);
        ++nextToApply_;
        if (probesRunning_ > 0) --probesRunning_;
        if (trimDetectedOnSystem_ == 0) ++unansweredProbes_;
        NSNotificationCenter::defaultCenter()->postNotificationName(kSystemProfileCompletedNotification, this);
    }
}
