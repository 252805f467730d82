#include "platform/carbon/CarbonEvents.h"
#include "platform/foundation/Clock.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& switchedTo() {
    static std::vector<std::string> names;
    return names;
}

// What the front-process tracker does: read the process parameter and ask for the name.
OSStatus appChanged(EventHandlerCallRef, EventRef event, void*) {
    ProcessSerialNumber psn;
    EXPECT_EQ(
        GetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, nullptr, sizeof psn, nullptr, &psn),
        noErr);
    Str255 name;
    ProcessInfoRec info;
    info.processInfoLength = sizeof info;
    info.processName = name;
    EXPECT_EQ(GetProcessInformation(&psn, &info), noErr);
    switchedTo().emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    return noErr;
}

void runMainLoop() { Clock::shared().advance(0); }

}  // namespace

TEST(ApplicationEvents, AFrontSwitchDeliversTheNewProcessName) {
    VirtualMachine& vm = VirtualMachine::shared();
    EventTypeSpec eventType{kEventClassApplication, kEventAppFrontSwitched};
    EventHandlerRef ref = nullptr;
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(appChanged), 1, &eventType, nullptr, &ref),
              noErr);
    switchedTo().clear();

    int32_t mail = vm.workspace().addProcess("Mail", "/Applications/Mail.app/Contents/MacOS/Mail");
    EXPECT_TRUE(vm.desktop().setFrontProcess(mail));
    EXPECT_TRUE(vm.desktop().setFrontApplication("loginwindow"));
    EXPECT_FALSE(vm.desktop().setFrontApplication("NoSuchApplication"));
    EXPECT_TRUE(switchedTo().empty());  // delivered by the main run loop
    runMainLoop();
    EXPECT_EQ(switchedTo(), (std::vector<std::string>{"Mail", "loginwindow"}));

    // The screen saver engine comes to the front while it runs; the front returns when it stops.
    vm.desktop().startScreenSaver();
    runMainLoop();
    EXPECT_EQ(switchedTo().back(), "ScreenSaverEngine");
    vm.desktop().stopScreenSaver();
    runMainLoop();
    EXPECT_EQ(switchedTo().back(), "loginwindow");
    EXPECT_EQ(vm.desktop().frontApplication(), "loginwindow");

    ASSERT_EQ(RemoveEventHandler(ref), noErr);
    switchedTo().clear();
    vm.desktop().setFrontProcess(mail);
    runMainLoop();
    EXPECT_TRUE(switchedTo().empty());
}

TEST(ApplicationEvents, ProcessNamesNeverOverflowTheCallersBuffer) {
    VirtualMachine& vm = VirtualMachine::shared();
    const std::string longName(300, 'n');
    int32_t pid = vm.workspace().addProcess(longName, "/Applications/Long.app/Contents/MacOS/Long");
    struct {
        Str255 name;
        unsigned char guard[16];
    } buffer;
    std::memset(&buffer, 0xAB, sizeof buffer);
    ProcessInfoRec info;
    info.processInfoLength = sizeof info;
    info.processName = buffer.name;
    ProcessSerialNumber psn{0, uint32_t(pid)};
    ASSERT_EQ(GetProcessInformation(&psn, &info), noErr);
    EXPECT_EQ(buffer.name[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.name + 1), 255), longName.substr(0, 255));
    for (unsigned char byte : buffer.guard) EXPECT_EQ(byte, 0xAB);

    ProcessSerialNumber nobody{0, 4242424};
    EXPECT_EQ(GetProcessInformation(&nobody, &info), procNotFound);
    EXPECT_EQ(GetProcessInformation(&psn, nullptr), paramErr);
    info.processName = nullptr;  // the name not wanted
    EXPECT_EQ(GetProcessInformation(&psn, &info), noErr);
}

TEST(ApplicationEvents, ParametersAreCheckedForTypeAndSize) {
    VirtualMachine& vm = VirtualMachine::shared();
    static OSStatus lastStatus[3];
    EventTypeSpec eventType{kEventClassApplication, kEventAppFrontSwitched};
    auto probe = [](EventHandlerCallRef, EventRef event, void*) -> OSStatus {
        ProcessSerialNumber psn;
        uint16_t tooSmall;
        lastStatus[0] =
            GetEventParameter(event, kEventParamProcessID, FOUR_CHAR_CODE("TEXT"), nullptr, sizeof psn, nullptr, &psn);
        lastStatus[1] = GetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, nullptr,
                                          sizeof tooSmall, nullptr, &tooSmall);
        lastStatus[2] =
            GetEventParameter(event, FOUR_CHAR_CODE("none"), typeWildCard, nullptr, sizeof psn, nullptr, &psn);
        return noErr;
    };
    EventHandlerRef ref = nullptr;
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), probe, 1, &eventType, nullptr, &ref), noErr);
    vm.desktop().setFrontApplication("loginwindow");
    vm.desktop().setFrontApplication("Desktop");
    runMainLoop();
    EXPECT_EQ(lastStatus[0], eventParameterNotFoundErr);
    EXPECT_EQ(lastStatus[1], paramErr);
    EXPECT_EQ(lastStatus[2], eventParameterNotFoundErr);
    RemoveEventHandler(ref);
}
