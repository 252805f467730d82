// quorva-vm-peer: one process on the shared virtual machine of QUORVA_VM_DIR, for tests. Its
// command line and what it prints are in kHelp.
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/TextFocus.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/carbon/CarbonEvents.h"
#include "platform/carbon/HotKeyCenter.h"
#include "platform/carbon/TextInputSources.h"
#include "platform/coregraphics/CGDisplay.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IONotificationPort.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Joins the virtual machine's backend and then does one of two jobs. watch registers a listener
// for each kind of event, announces that it is ready and stays in the main run loop, where the
// callbacks turn what they hear into JSON lines through say. probe sends a single request to the
// framebuffer and reports its status. main starts the backend before it looks at the command,
// since both jobs depend on it.
void say(const nlohmann::json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

// The rotation is read from the display while the callback runs; it is not derived from the flags.
void reconfigured(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags, void*) {
    say({{"event", "reconfigured"}, {"display", display}, {"flags", flags}, {"rotation", CGDisplayRotation(display)}});
}

OSStatus frontSwitched(EventHandlerCallRef, EventRef event, void*) {
    ProcessSerialNumber psn;
    GetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, nullptr, sizeof psn, nullptr, &psn);
    // A Pascal string: byte 0 is the length and the characters start at byte 1 with no terminator,
    // so "Text" is stored as 4, T, e, x, t. The zero fill makes the name empty if nothing is
    // written to it.
    Str255 name{};
    ProcessInfoRec info;
    // The caller states the size of the record, and supplies the name buffer, before asking for
    // the information.
    info.processInfoLength = sizeof info;
    info.processName = name;
    GetProcessInformation(&psn, &info);
    say({{"event", "front"}, {"name", std::string(reinterpret_cast<const char*>(name + 1), name[0])}});
    return noErr;
}

void deviceAdded(void*, io_iterator_t iterator) {
    // A property that is missing or is not an integer reads as 0, so the device is still reported.
    auto number = [](io_object_t device, const char* key) {
        return IORegistryEntryGetProperty(device, key).value_or(Value(0)).integerValue().value_or(0);
    };
    // The iterator has to be run until it is empty, because IOKit arms the notification for the
    // next device only then. Each device it hands out is owned here and must be released.
    while (io_object_t device = IOIteratorNext(iterator)) {
        say({{"event", "usb"}, {"vendor", number(device, kUSBVendorID)}, {"product", number(device, kUSBProductID)}});
        IOObjectRelease(device);
    }
}

class HotKeyTarget : public NSObject {
public:
    void pressed() { say({{"event", "hotkey"}}); }
};

int watch() {
    ClassBuilder<HotKeyTarget>("QuorvaVMPeerHotKeyTarget", "NSObject").action("pressed", &HotKeyTarget::pressed);
    // The registration below gets a bare pointer, so this static reference keeps the target alive
    // until the process ends.
    static auto target = std::make_shared<HotKeyTarget>();
    // Key code 46 is M, and 0x120000 is command (0x100000) together with shift (0x20000).
    HotKeyCenter::sharedHotKeyCenter()->registerHotKeyWithKeyCode(46, 0x120000, target.get(), "pressed");

    CGDisplayRegisterReconfigurationCallback(reconfigured, nullptr);
    NSNotificationCenter::defaultCenter()->addObserverForName(
        NSApplicationDidChangeScreenParametersNotification, nullptr,
        [](NSNotification*) { say({{"event", "screenParameters"}}); });
    EventTypeSpec eventType{kEventClassApplication, kEventAppFrontSwitched};
    InstallEventHandler(GetApplicationEventTarget(), frontSwitched, 1, &eventType, nullptr, nullptr);
    TISCopyCurrentKeyboardLayoutInputSource();  // from now on, layout changes are announced
    NSNotificationCenter::defaultCenter()->addObserverForName(
        kTISNotifySelectedKeyboardInputSourceChanged, nullptr, [](NSNotification*) {
            // The notification is used only as a signal; the layout is looked up afresh, and its
            // id is printed empty when there is none.
            TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
            say({{"event", "keyboardLayout"}, {"id", source ? source->inputSourceID : ""}});
        });
    TextFocus::setFollowing(true);
    NSNotificationCenter::defaultCenter()->addObserverForName(
        std::string(TextFocusDidChangeNotification), nullptr, [](NSNotification* notification) {
            auto focus = TextFocus::stateOf(*notification);
            // Without a focus state the line says editable false, and the frame is left out unless
            // it is known.
            nlohmann::json line = {{"event", "textFocus"}, {"editable", focus && focus->editable}};
            if (focus && focus->frame) {
                const NSRect& r = *focus->frame;
                line["frame"] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
            }
            say(line);
        });

    IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
    // Ties the port to the main run loop, which is where deviceAdded gets called once watch
    // reaches run().
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(port), kCFRunLoopDefaultMode);
    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    io_iterator_t iterator = 0;
    // This call consumes the matching dictionary, so it is not released here. The iterator comes
    // back holding the devices already present. The loop below releases them without printing,
    // which also arms the notification, so only devices attached later are reported as "usb".
    IOServiceAddMatchingNotification(port, kIOFirstMatchNotification, matching, deviceAdded, nullptr, &iterator);
    while (io_object_t present = IOIteratorNext(iterator)) IOObjectRelease(present);

    // Comes after every registration, so a test that waits for this line can cause an event
    // without it being missed.
    say({{"event", "ready"}});
    RunLoop::main().run();
    return 0;
}

// Exit status 2 means OPTIONS is not a number, apart from 1 for a request that the framebuffer
// refused.
int probe(const std::string& options) {
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is 10.
    unsigned long word = std::strtoul(options.c_str(), &end, 0);
    // end points at the first character not used, so "12x" stops at the x and is refused.
    if (options.empty() || *end) return 2;
    kern_return_t status = IOServiceRequestProbe(CGDisplayIOServicePort(0), uint32_t(word));
    if (status != KERN_SUCCESS) {
        std::printf("%d\n", status);
        return 1;
    }
    return 0;
}

constexpr ProgramHelp kHelp{"quorva-vm-peer", R"(Usage: quorva-vm-peer watch | probe OPTIONS

A process on the shared virtual machine of QUORVA_VM_DIR, for the machine's tests.

Commands:
  watch          join the machine and print one JSON line per thing heard: {"event": "ready"}
                 first, then "reconfigured" (display, flags, the rotation it reads),
                 "screenParameters", "front" (name), "usb" (vendor, product), "hotkey"
                 (its Command-Shift-M was released), "keyboardLayout" (id of the new layout)
                 and "textFocus" (editable, frame when known)
  probe OPTIONS  ask the framebuffer of display 0 for the probe; exit status 0, or the failing
                 status printed and exit status 1

Options:
  --help         print this help and exit
  --version      print the version and exit
)"};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    std::string error;
    if (!BackendRegistry::start("virtual", &error)) {  // a process of the virtual machine, whatever DISPLAY says
        std::fprintf(stderr, "quorva-vm-peer: %s\n", error.c_str());
        return 2;
    }
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "watch" && argc == 2) return watch();
    if (command == "probe" && argc == 3) return probe(argv[2]);
    return usageError(kHelp);
}
