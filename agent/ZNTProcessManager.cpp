#include "agent/ZNTProcessManager.h"

#include "agent/AppDelegate.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/Utf8Text.h"

#include <memory>
#include <string_view>

namespace {

constexpr std::string_view kScreenSaverProcessName = "ScreenSaverEngine";
constexpr std::string_view kAgentProcessName = "Clavora";

// Shared by the class; none until the first recorded switch.
std::optional<std::string> gLastProcessName;

// The name of the process that came to the front, as the process manager spells it (at most 255
// bytes); none when the event or the process cannot be read.
std::optional<std::string> frontProcessName(EventRef event) {
    ProcessSerialNumber psn;
    if (GetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, nullptr, sizeof psn, nullptr, &psn) !=
        noErr)
        return std::nullopt;
    Str255 name{};
    ProcessInfoRec info;
    info.processInfoLength = sizeof info;
    info.processName = name;
    if (GetProcessInformation(&psn, &info) != noErr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

OSStatus appChanged(EventHandlerCallRef, EventRef event, void*) {
    auto* controller = dynamic_cast<AppDelegate*>(NSApplication::sharedApplication()->delegate().get());
    // A switch to a process the process manager cannot describe is passed over.
    std::optional<std::string> name = frontProcessName(event);
    if (!name) return noErr;

    if (*name == kScreenSaverProcessName) {
        if (controller) controller->orderOutReleasingModifiers();
        return noErr;
    }
    if (*name == kAgentProcessName) return noErr;
    if (controller && controller->screensaverActive && !controller->screenLocked) return noErr;

    ZNTProcessManager::manager()->setLastProcessName(quorprefs::isValidUtf8(*name) ? name : std::nullopt);
    if (gLastProcessName == ZNTProcessManager::kLoginWindowProcessName)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            std::string(quorprefs::kLoginWindowActivatedNotification), nullptr);
    return noErr;
}

ZNTProcessManager* ZNTProcessManager::manager() {
    static auto* manager = new std::shared_ptr<ZNTProcessManager>(std::make_shared<ZNTProcessManager>());
    return manager->get();
}

ZNTProcessManager::ZNTProcessManager() {
    gLastProcessName.reset();
    const EventTypeSpec frontSwitched{kEventClassApplication, kEventAppFrontSwitched};
    InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(appChanged), 1, &frontSwitched, nullptr,
                        nullptr);
}

const std::optional<std::string>& ZNTProcessManager::lastProcessName() const { return gLastProcessName; }

void ZNTProcessManager::setLastProcessName(std::optional<std::string> name) { gLastProcessName = std::move(name); }
