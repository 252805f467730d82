#include "pane/ZNTTrimEnablerUtils.h"

#include "pane/ZNTTrimManager.h"
#include "platform/diskarbitration/DiskArbitration.h"
#include "platform/foundation/NSFileHandle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPipe.h"
#include "platform/foundation/NSTask.h"
#include "platform/system/SystemPath.h"

namespace {

bool flag(const Value::Dictionary& description, const char* key, bool wanted) {
    auto found = description.find(key);
    const bool* value = found == description.end() ? nullptr : found->second.asBoolean();
    return value && *value == wanted;
}

bool textContains(const Value::Dictionary& description, const char* key, std::string_view part) {
    auto found = description.find(key);
    const std::string* text = found == description.end() ? nullptr : found->second.asString();
    return text && text->find(part) != std::string::npos;
}

}  // namespace

bool ZNTTrimEnablerUtils::isBuiltInSSD(const Value::Dictionary& description) {
    // Built in: the whole disk, on an internal bus, not removable. An external SSD gets no TRIM
    // from the system's switch, so it does not count.
    if (!flag(description, kDADiskDescriptionMediaWholeKey, true) ||
        !flag(description, kDADiskDescriptionDeviceInternalKey, true) ||
        !flag(description, kDADiskDescriptionMediaRemovableKey, false))
        return false;
    return textContains(description, kDADiskDescriptionDeviceModelKey, "SSD") ||
           textContains(description, kDADiskDescriptionMediaNameKey, "SSD") ||
           textContains(description, kDADiskDescriptionMediaNameKey, "Solid State");
}

bool ZNTTrimEnablerUtils::quorvaSSDDetected() {
    DASessionRef session = DASessionCreate(kCFAllocatorDefault);
    if (!session) return false;
    bool detected = false;
    // The disk can be missing (no "disk0" on this machine): checked before it is asked or released.
    if (DADiskRef disk = DADiskCreateFromBSDName(kCFAllocatorDefault, session, "disk0")) {
        CFDictionaryRef description = DADiskCopyDescription(disk);
        detected = description && isBuiltInSSD(*description);
        CFRelease(description);
        CFRelease(disk);
    }
    CFRelease(session);
    return detected;
}

void ZNTTrimEnablerUtils::querySystemForTrimStatus() {
    ZNTTrimManager* manager = ZNTTrimManager::sharedManager();
    if (manager->sharedTask()) {
        manager->sharedTask()->terminate();
        manager->setSharedTask(nullptr);
    }
    auto task = std::make_shared<NSTask>();
    task->setLaunchPath(systemPath(kSystemProfilerPath));
    task->setArguments(probeArguments());
    manager->setSharedTask(task);
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);
    std::shared_ptr<NSFileHandle> output = pipe->fileHandleForReading();
    NSNotificationCenter::defaultCenter()->addObserver(manager, "systemProfileReadCompleted:",
                                                       NSFileHandleReadToEndOfFileCompletionNotification, output.get());
    output->readToEndOfFileInBackgroundAndNotify();
    manager->probeStarted();
    // A tool that cannot be started closes the pipe's writing end all the same, so the read ends
    // once with no data: one completion, no state change.
    task->launch();
}
