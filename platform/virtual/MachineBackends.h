#pragma once
// The virtual machine as the backend of the platform's fronts: it answers their questions from the
// machine's state and test settings, records their effects, and hands the machine's changes to the
// handlers the fronts installed (on the main thread).
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/TextFocusBackend.h"
#include "platform/carbon/CarbonBackend.h"
#include "platform/carbon/TextInputBackend.h"
#include "platform/coregraphics/DisplayBackend.h"
#include "platform/diskarbitration/DiskArbitration.h"
#include "platform/foundation/NSAppleScript.h"
#include "platform/iokit/IOKitBackend.h"

#include "platform/virtual/MachineState.h"

#include <mutex>

class VirtualMachine;

class MachineBackends : public IOKitBackend,
                        public DisplayBackend,
                        public CarbonBackend,
                        public WorkspaceBackend,
                        public ScriptBackend,
                        public DiskBackend,
                        public TextInputBackend,
                        public TextFocusBackend {
public:
    explicit MachineBackends(VirtualMachine& machine) : machine_(machine) {}

    // IOKitBackend
    kern_return_t masterPortStatus() override;
    kern_return_t services(std::vector<IOServiceRecord>& out) override;
    IOReturn open(const IOServiceRecord& service, uint32_t type) override;
    // Answers the machine's post status; a press of a brightness key that went in moves the main
    // display's brightness by kBrightnessStep (what the post records is VirtualHID's, as observer).
    IOReturn post(const PostedHIDEvent& event) override;
    IOReturn postText(const std::string& text) override;
    IOReturn requestProbe(const IOServiceRecord& service, uint32_t options) override;
    IOReturn displayParameter(const IOServiceRecord& service, std::string_view name, float* value) override;
    IOReturn setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) override;
    void setServicesChangedHandler(ServicesChanged handler) override;

    // DisplayBackend
    std::vector<DisplayDescription> displays() override;
    CGError displayListStatus() override;
    void setReconfigurationHandler(Reconfigured handler) override;

    // CarbonBackend
    std::vector<ProcessDescription> processes() override;
    std::optional<ProcessDescription> process(int32_t pid) override;
    std::optional<ProcessDescription> frontProcess() override;
    void setFrontSwitchedHandler(FrontSwitched handler) override;
    bool registerHotKey(uint16_t keyCode, uint32_t flags) override;
    void unregisterHotKey(uint16_t keyCode, uint32_t flags) override;
    void setHotKeyHandler(HotKeyEvent handler) override;

    // WorkspaceBackend
    std::vector<ProcessDescription> runningApplications() override;
    bool terminate(int32_t pid, bool force) override;
    std::optional<int32_t> launch(const std::string& path, std::string* error) override;
    bool openURL(const std::string& url) override;
    bool openFile(const std::string& path, const std::string& application) override;
    // The machine's folder when it is shared, so that one settings host runs per machine.
    std::string sessionDirectory() override;

    // ScriptBackend
    int runScript(const std::string& source, std::optional<std::string>* result, std::string* message) override;

    // DiskBackend
    std::optional<Value::Dictionary> diskDescription(const std::string& bsdName) override;

    // TextInputBackend: the machine's layout; an unknown name types with the US one.
    KeyboardLayoutDescription currentKeyboardLayout() override;
    void setKeyboardLayoutChangedHandler(LayoutChanged handler) override;
    // TextFocusBackend: the machine's word, set from outside (VirtualDesktop::setTextFocus).
    void setTextFocusHandler(TextFocusBackend::Changed handler) override;

    // The machine's side, on the main thread.
    void displayReconfigured(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags);
    void servicesChanged(const std::vector<IOServiceRecord>& added, const std::vector<IOServiceRecord>& removed);
    void frontSwitched(int32_t pid);
    void keyboardLayoutChanged();
    void textFocusChanged(const TextFocusState& focus);
    // The hot keys this process holds on the machine.
    std::vector<HotKeyState> ownHotKeys();
    // False when this process holds no such hot key or no handler for hot keys.
    bool hotKeyEvent(uint16_t keyCode, uint32_t flags, bool pressed);

    static constexpr uint64_t kHIDSystemRegistryID = 0x100000100;
    // What one press of a brightness key changes.
    static constexpr double kBrightnessStep = 1.0 / 16;

private:
    VirtualMachine& machine_;
    std::mutex mutex_;
    ServicesChanged servicesChanged_;
    Reconfigured reconfigured_;
    FrontSwitched frontSwitched_;
    HotKeyEvent hotKeyEvent_;
    LayoutChanged layoutChanged_;
    TextFocusBackend::Changed textFocusChanged_;
    std::vector<HotKeyState> ownHotKeys_;
};
