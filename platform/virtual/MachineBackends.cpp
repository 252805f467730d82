/*
 * Bridges the platform's backend interfaces and one VirtualMachine. Queries read the machine's
 * state and translate it into the descriptions the fronts expect; effects go through change() or
 * through parts of the machine such as displays(), hid() and workspace(). In the other direction a
 * front installs a handler, and the matching notification method calls it. mutex_ guards the
 * handlers and ownHotKeys_. Handlers are copied under the lock and called after it is released, so
 * one that calls back into this object does not deadlock.
 */
#include "platform/virtual/MachineBackends.h"

#include "platform/appkit/PreferencePaneSession.h"
#include "platform/iokit/IOGraphics.h"
#include "platform/virtual/VirtualKeyboardLayouts.h"
#include "platform/virtual/VirtualMachine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// The result points into the caller's vector, so the caller must keep that vector alive and
// unchanged while using it. Null when no display has the framebuffer.
const DisplayState* displayWithFramebuffer(const std::vector<DisplayState>& displays, uint64_t framebufferID) {
    for (const auto& d : displays)
        if (d.framebufferID == framebufferID) return &d;
    return nullptr;
}

}  // namespace

kern_return_t MachineBackends::masterPortStatus() { return machine_.usb().masterPortStatus(); }

// The list is cleared before the lookup status is checked, so a failed lookup leaves it empty
// rather than holding old records. The order is the HID system if present, then one framebuffer
// per display from displays() (main first), then the USB devices.
kern_return_t MachineBackends::services(std::vector<IOServiceRecord>& out) {
    out.clear();
    VirtualHID& hid = machine_.hid();
    if (kern_return_t status = hid.lookupStatus(); status != KERN_SUCCESS) return status;
    if (hid.servicePresent()) out.push_back({kHIDSystemRegistryID, kIOHIDSystemClass, {}});
    for (const auto& display : displays()) out.push_back(framebufferService(display));
    for (const auto& device : machine_.state().usb) out.push_back(VirtualUSB::service(device));
    return KERN_SUCCESS;
}

// Only the HID system can refuse to open; a service of another class succeeds without a check that
// it still exists. The connection type is ignored.
IOReturn MachineBackends::open(const IOServiceRecord& service, uint32_t) {
    if (service.className == kIOHIDSystemClass) {
        if (!machine_.hid().servicePresent()) return kIOReturnNoDevice;
        return machine_.hid().openStatus();
    }
    return kIOReturnSuccess;
}

IOReturn MachineBackends::post(const PostedHIDEvent& event) {
    IOReturn status = machine_.hid().postStatus();
    // Key releases return here too, so a press and its release move the brightness once. A post
    // that failed changes nothing.
    if (status != kIOReturnSuccess || !event.isAuxControlButton() || !event.auxKeyDown()) return status;
    // The brightness keys work the built-in display as the system does: a sixteenth per press.
    uint8_t keyType = event.auxKeyType();
    if (keyType == NX_KEYTYPE_BRIGHTNESS_UP || keyType == NX_KEYTYPE_BRIGHTNESS_DOWN) {
        VirtualDisplays& displays = machine_.displays();
        // A step is 0.0625, added or subtracted, so eight presses in one direction ask for a
        // change of one half.
        displays.stepBrightness(displays.mainDisplayID(), keyType == NX_KEYTYPE_BRIGHTNESS_UP ? kBrightnessStep
                                                                                              : -kBrightnessStep);
    }
    return status;
}

IOReturn MachineBackends::postText(const std::string& text) { return machine_.hid().postText(text); }

// Searches the presented displays, whereas the brightness methods below search the state's full
// display list. A display that is in the state but not presented therefore gives kIOReturnNoDevice
// here, yet can still answer for its brightness.
IOReturn MachineBackends::requestProbe(const IOServiceRecord& service, uint32_t options) {
    if (service.className != kIOFramebufferClassName) return kIOReturnUnsupported;
    const DisplayState* display = nullptr;
    auto presented = machine_.presentedDisplays();
    display = displayWithFramebuffer(presented, service.registryID);
    if (!display) return kIOReturnNoDevice;
    return machine_.displays().probe(display->id, options);
}

// The order of the checks decides which error a caller sees: wrong service class, unknown display,
// unknown parameter, then the display's own brightness status. *value is written only on success.
IOReturn MachineBackends::displayParameter(const IOServiceRecord& service, std::string_view name, float* value) {
    if (service.className != kIOFramebufferClassName) return kIOReturnUnsupported;
    MachineState state = machine_.state();
    // Points into the local copy of the state, which has to live until the brightness is read
    // below.
    const DisplayState* display = displayWithFramebuffer(state.displays, service.registryID);
    if (!display) return kIOReturnNoDevice;
    if (name != kIODisplayBrightnessKey) return kIOReturnUnsupported;
    if (display->brightnessStatus != 0) return display->brightnessStatus;
    *value = float(display->brightness);
    return kIOReturnSuccess;
}

IOReturn MachineBackends::setDisplayParameter(const IOServiceRecord& service, std::string_view name, float value) {
    if (service.className != kIOFramebufferClassName) return kIOReturnUnsupported;
    MachineState state = machine_.state();
    const DisplayState* display = displayWithFramebuffer(state.displays, service.registryID);
    if (!display) return kIOReturnNoDevice;
    if (name != kIODisplayBrightnessKey) return kIOReturnUnsupported;
    // Stops NaN and infinities before they reach the machine's state; a finite value is passed on
    // as given.
    if (!std::isfinite(value)) return kIOReturnBadArgument;
    machine_.displays().setBrightness(display->id, value);
    return kIOReturnSuccess;
}

void MachineBackends::setServicesChangedHandler(ServicesChanged handler) {
    std::lock_guard lock(mutex_);
    servicesChanged_ = std::move(handler);
}

std::vector<DisplayDescription> MachineBackends::displays() {
    auto presented = machine_.presentedDisplays();
    // Puts the main display first, which is what gives it x = 0 below. The stable form keeps the
    // other displays in their existing order, so their positions do not shuffle between calls.
    std::stable_partition(presented.begin(), presented.end(), [](const DisplayState& d) { return d.main; });
    std::vector<DisplayDescription> out;
    double x = 0;  // the main display is at the origin; the others follow it to the right
    for (const auto& d : presented) {
        DisplayDescription desc;
        desc.id = d.id;
        desc.main = d.main;
        desc.hasMode = d.hasMode;
        desc.mode = {d.width, d.height, d.refreshRate};
        desc.rotation = d.rotation;
        desc.framebufferID = d.framebufferID;
        desc.bounds = CGRectMake(x, 0, d.rotatedWidth(), d.rotatedHeight());
        // Rotated widths are summed, so neighbours touch without overlapping. With widths 1440,
        // 1920 and 1080 the displays start at x = 0, 1440 and 3360, all with y = 0.
        x += d.rotatedWidth();
        out.push_back(desc);
    }
    return out;
}

CGError MachineBackends::displayListStatus() { return machine_.displays().displayListStatus(); }

void MachineBackends::setReconfigurationHandler(Reconfigured handler) {
    std::lock_guard lock(mutex_);
    reconfigured_ = std::move(handler);
}

// With no handler installed the change is dropped, not kept for one installed later. The same
// holds for the other notifications in this class.
void MachineBackends::displayReconfigured(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags) {
    Reconfigured handler;
    {
        std::lock_guard lock(mutex_);
        handler = reconfigured_;
    }
    if (handler) handler(display, flags);
}

void MachineBackends::servicesChanged(const std::vector<IOServiceRecord>& added,
                                      const std::vector<IOServiceRecord>& removed) {
    ServicesChanged handler;
    {
        std::lock_guard lock(mutex_);
        handler = servicesChanged_;
    }
    if (handler) handler(added, removed);
}

namespace {

ProcessDescription describe(const ProcessState& p) { return {p.pid, p.name, p.path, p.bundleIdentifier, p.uid}; }

}  // namespace

std::vector<ProcessDescription> MachineBackends::processes() {
    std::vector<ProcessDescription> out;
    for (const auto& p : machine_.state().processes) out.push_back(describe(p));
    return out;
}

std::optional<ProcessDescription> MachineBackends::process(int32_t pid) {
    MachineState state = machine_.state();
    // Points into the local state; describe() copies the fields out before that state goes away.
    const ProcessState* p = state.process(pid);
    if (!p) return std::nullopt;
    return describe(*p);
}

// Empty when the front pid matches no process in the state.
std::optional<ProcessDescription> MachineBackends::frontProcess() { return process(machine_.state().frontPid); }

void MachineBackends::setFrontSwitchedHandler(FrontSwitched handler) {
    std::lock_guard lock(mutex_);
    frontSwitched_ = std::move(handler);
}

// A combination is refused only if this same process already holds it. If pid 10 holds key code 5
// with flags 0, a second request from pid 10 fails, while one from pid 11 is accepted.
bool MachineBackends::registerHotKey(uint16_t keyCode, uint32_t flags) {
    int32_t self = int32_t(getpid());
    bool refused = false;
    auto next = machine_.change([&](MachineState& s) {
        for (const auto& h : s.hotkeys)
            if (h.keyCode == keyCode && h.flags == flags && h.pid == self) refused = true;
        if (!refused) s.hotkeys.push_back({keyCode, flags, self});
    });
    // The local list is extended only once the machine has taken the change, so a failed or
    // refused registration leaves nothing in ownHotKeys_ and records no event.
    if (!next || refused) return false;
    {
        std::lock_guard lock(mutex_);
        ownHotKeys_.push_back({keyCode, flags, self});
    }
    machine_.events().record("hotkey", {{"keyCode", keyCode}, {"flags", flags}, {"registered", true}});
    return true;
}

// The local entry goes first, so hotKeyEvent() stops delivering the combination before the
// machine's state is changed. Calling this for a combination that is not held is harmless: nothing
// is erased and no event is recorded.
void MachineBackends::unregisterHotKey(uint16_t keyCode, uint32_t flags) {
    int32_t self = int32_t(getpid());
    {
        std::lock_guard lock(mutex_);
        std::erase_if(ownHotKeys_, [&](const HotKeyState& h) { return h.keyCode == keyCode && h.flags == flags; });
    }
    bool removed = false;
    machine_.change([&](MachineState& s) {
        removed = std::erase_if(s.hotkeys, [&](const HotKeyState& h) {
                      // The pid test keeps other processes' registrations of the same combination
                      // in place.
                      return h.keyCode == keyCode && h.flags == flags && h.pid == self;
                  }) > 0;
    });
    if (removed) machine_.events().record("hotkey", {{"keyCode", keyCode}, {"flags", flags}, {"registered", false}});
}

void MachineBackends::setHotKeyHandler(HotKeyEvent handler) {
    std::lock_guard lock(mutex_);
    hotKeyEvent_ = std::move(handler);
}

std::vector<HotKeyState> MachineBackends::ownHotKeys() {
    std::lock_guard lock(mutex_);
    return ownHotKeys_;
}

void MachineBackends::frontSwitched(int32_t pid) {
    FrontSwitched handler;
    {
        std::lock_guard lock(mutex_);
        handler = frontSwitched_;
    }
    if (handler) handler(pid);
}

void MachineBackends::setTextFocusHandler(TextFocusBackend::Changed handler) {
    std::lock_guard lock(mutex_);
    textFocusChanged_ = std::move(handler);
}

void MachineBackends::textFocusChanged(const TextFocusState& focus) {
    TextFocusBackend::Changed handler;
    {
        std::lock_guard lock(mutex_);
        handler = textFocusChanged_;
    }
    if (handler) handler(focus);
}

bool MachineBackends::hotKeyEvent(uint16_t keyCode, uint32_t flags, bool pressed) {
    HotKeyEvent handler;
    {
        std::lock_guard lock(mutex_);
        // Only a combination this process holds reaches it, as with a grab on a keyboard.
        bool held = std::any_of(ownHotKeys_.begin(), ownHotKeys_.end(),
                                [&](const HotKeyState& h) { return h.keyCode == keyCode && h.flags == flags; });
        if (!held) return false;
        // Copied under the same lock as the held check, so both belong to one moment. The result
        // is then the handler's own answer, which may be false for a combination that is held.
        handler = hotKeyEvent_;
    }
    return handler && handler(keyCode, flags, pressed);
}

// Narrower than processes(): only those running under this process's user id are listed.
std::vector<ProcessDescription> MachineBackends::runningApplications() {
    std::vector<ProcessDescription> out;
    uint32_t self = uint32_t(getuid());
    for (const auto& p : machine_.state().processes)
        if (p.uid == self) out.push_back(describe(p));
    return out;
}

bool MachineBackends::terminate(int32_t pid, bool force) {
    auto process = this->process(pid);
    // Only the user's own applications can be ended from the workspace.
    if (!process || process->uid != uint32_t(getuid())) return false;
    return machine_.workspace().terminate(pid, force);
}

std::optional<int32_t> MachineBackends::launch(const std::string& path, std::string* error) {
    auto pid = machine_.workspace().launch(path);
    // The error text is written only on failure, and the caller may pass null for it.
    if (!pid && error) *error = "no application at " + path;
    return pid;
}

// Recording is the whole effect here; the URL is not checked, and the answer is true whatever it
// holds.
bool MachineBackends::openURL(const std::string& url) {
    machine_.workspace().recordURL(url);
    return true;
}

bool MachineBackends::openFile(const std::string& path, const std::string& application) {
    // Looks at the real file system, so the path must exist there; a missing file is refused and
    // leaves no record.
    if (access(path.c_str(), F_OK) != 0) return false;
    std::string opener = application;
    // Applies only when the caller names no application. "/tmp/a.pkg" goes to Installer and
    // "/tmp/a.txt" to Desktop; the suffix match is case-sensitive, so "/tmp/a.PKG" also goes to
    // Desktop.
    if (opener.empty()) opener = path.ends_with(".pkg") || path.ends_with(".mpkg") ? "Installer" : "Desktop";
    machine_.workspace().recordFile(path, opener);
    return true;
}

std::string MachineBackends::sessionDirectory() {
    return machine_.isShared() ? machine_.directory() : WorkspaceBackend::sessionDirectory();
}

int MachineBackends::runScript(const std::string& source, std::optional<std::string>* result, std::string* message) {
    // errAEEventNotHandled: what a script gets whose target does not understand it.
    constexpr int kNotHandled = -1708;
    // Stays the answer unless the source is recognised as a request for a preference pane, the one
    // kind of script acted on here.
    int status = kNotHandled;
    if (auto pane = PreferencePaneSession::paneRequestedBy(source)) {
        machine_.workspace().recordPaneRequest(*pane);
        // A private machine has no settings host: the request is recorded and answered.
        status = machine_.isShared() ? PreferencePaneSession::show(*pane) : 0;
        // Success carries no value, so the result is emptied. Both out pointers may be null.
        if (status == 0 && result) *result = std::nullopt;
    }
    if (status != 0 && message) *message = "The virtual machine cannot run this script.";
    // Recorded last, so that the entry carries the final status; scripts that failed are recorded
    // as well.
    machine_.workspace().recordScript(source, status);
    return status;
}

std::optional<Value::Dictionary> MachineBackends::diskDescription(const std::string& bsdName) {
    return machine_.disks().description(bsdName);
}

KeyboardLayoutDescription MachineBackends::currentKeyboardLayout() {
    std::string name = machine_.state().keyboardLayout;
    // An unknown name is replaced before the description is built, so its three parts all speak of
    // the same layout.
    if (!VirtualKeyboardLayouts::named(name)) name = VirtualKeyboardLayouts::kDefault;
    return {name, VirtualKeyboardLayouts::localizedName(name), VirtualKeyboardLayouts::named(name)};
}

void MachineBackends::setKeyboardLayoutChangedHandler(LayoutChanged handler) {
    std::lock_guard lock(mutex_);
    layoutChanged_ = std::move(handler);
}

// The handler gets no layout; currentKeyboardLayout() gives the one now in force.
void MachineBackends::keyboardLayoutChanged() {
    LayoutChanged handler;
    {
        std::lock_guard lock(mutex_);
        handler = layoutChanged_;
    }
    if (handler) handler();
}
