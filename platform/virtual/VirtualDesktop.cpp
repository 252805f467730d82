/*
 * Reads and edits the session part of the shared MachineState. Queries take a copy from state();
 * edits run as a lambda inside machine_.change(), which also notes whether anything really
 * changed. Notifications and event records follow once the change has returned, so a listener that
 * looks at the machine finds the new state; the screen saver's willstop is the exception and goes
 * out first. Hot key presses go to the machine's backends instead.
 */
#include "platform/virtual/VirtualDesktop.h"

#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/virtual/MachineBackends.h"
#include "platform/virtual/VirtualKeyboardLayouts.h"
#include "platform/virtual/VirtualMachine.h"

#include <unistd.h>

namespace {

constexpr const char* kScreenSaverEngine = "ScreenSaverEngine";
constexpr const char* kScreenSaverEnginePath =
    "/System/Library/Frameworks/ScreenSaver.framework/Resources/ScreenSaverEngine.app/Contents/MacOS/ScreenSaverEngine";

void postSystemNotification(const char* name) {
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, std::nullopt);
}

}  // namespace

std::string VirtualDesktop::frontApplication() const {
    // The copy is kept in a local because process() returns a pointer into it, which must stay
    // valid until the name is read.
    MachineState state = machine_.state();
    const ProcessState* p = state.process(state.frontPid);
    return p ? p->name : std::string();
}

int32_t VirtualDesktop::frontProcess() const { return machine_.state().frontPid; }

bool VirtualDesktop::setFrontApplication(const std::string& processName) {
    bool found = false;
    machine_.change([&](MachineState& s) {
        // An unknown name leaves the front process as it was.
        if (const ProcessState* p = s.processNamed(processName)) {
            found = true;
            s.frontPid = p->pid;
        }
    });
    return found;
}

bool VirtualDesktop::setFrontProcess(int32_t pid) {
    bool found = false;
    machine_.change([&](MachineState& s) {
        found = s.process(pid) != nullptr;
        if (found) s.frontPid = pid;
    });
    return found;
}

void VirtualDesktop::startScreenSaver() {
    bool started = false;
    machine_.change([&](MachineState& s) {
        if (s.screensaver) return;
        started = true;
        s.screensaver = true;
        // The old front pid is saved before the next statement overwrites it; stopScreenSaver()
        // needs it to give the front back.
        s.frontBeforeScreenSaver = s.frontPid;
        uint32_t uid = uint32_t(getuid());
        s.frontPid =
            s.addProcess({0, kScreenSaverEngine, kScreenSaverEnginePath, "com.apple.ScreenSaver.Engine", uid, false});
    });
    if (started) postSystemNotification("com.apple.screensaver.didstart");
}

void VirtualDesktop::stopScreenSaver() {
    if (!screenSaverRunning()) return;
    // Posted while the saver is still marked as running and its process is still in the table.
    postSystemNotification("com.apple.screensaver.willstop");
    machine_.change([&](MachineState& s) {
        s.screensaver = false;
        // Only an unattached entry is dropped, such as the one startScreenSaver() adds; an
        // attached process of the same name stays.
        std::erase_if(s.processes, [](const ProcessState& p) { return !p.attached && p.name == kScreenSaverEngine; });
        // The front moves only if its process went away. With 12 in front and the saver added as
        // 40, the erase leaves 40 unknown and the front returns to 12, or to Desktop if 12 has
        // exited, or to 0 without either. If another application came to the front meanwhile, it
        // stays there. The lookups follow the erase because erasing can move the entries they
        // point to.
        if (!s.process(s.frontPid)) {
            const ProcessState* previous = s.process(s.frontBeforeScreenSaver);
            const ProcessState* desktop = s.processNamed("Desktop");
            s.frontPid = previous ? previous->pid : desktop ? desktop->pid : 0;
        }
        s.frontBeforeScreenSaver = 0;
    });
    postSystemNotification("com.apple.screensaver.didstop");
}

bool VirtualDesktop::screenSaverRunning() const { return machine_.state().screensaver; }

void VirtualDesktop::lock() {
    bool changed = false;
    machine_.change([&](MachineState& s) {
        // Compared before the flag is written, so locking a locked session posts nothing; unlock()
        // works the same way.
        changed = !s.locked;
        s.locked = true;
    });
    if (changed) postSystemNotification("com.apple.screenIsLocked");
}

void VirtualDesktop::unlock() {
    bool changed = false;
    machine_.change([&](MachineState& s) {
        changed = s.locked;
        s.locked = false;
    });
    if (changed) postSystemNotification("com.apple.screenIsUnlocked");
}

bool VirtualDesktop::locked() const { return machine_.state().locked; }

std::vector<HotKeyState> VirtualDesktop::hotKeys() const { return machine_.state().hotkeys; }

bool VirtualDesktop::pressHotKey(uint16_t keyCode, uint32_t flags) {
    return machine_.backends().hotKeyEvent(keyCode, flags, true);
}

bool VirtualDesktop::releaseHotKey(uint16_t keyCode, uint32_t flags) {
    return machine_.backends().hotKeyEvent(keyCode, flags, false);
}

NSPoint VirtualDesktop::mouseLocation() const { return machine_.mouse(); }

void VirtualDesktop::setMouseLocation(NSPoint location) {
    machine_.change([&](MachineState& s) { s.mouse = location; });
}

std::string VirtualDesktop::keyboardLayout() const { return machine_.state().keyboardLayout; }

bool VirtualDesktop::setKeyboardLayout(const std::string& name) {
    // Checked before the state is touched, so the machine never stores through this method a
    // layout that has no key table.
    if (!VirtualKeyboardLayouts::named(name)) return false;
    bool changed = false;
    auto next = machine_.change([&](MachineState& s) {
        changed = s.keyboardLayout != name;
        s.keyboardLayout = name;
    });
    if (!next) return false;
    // Choosing the current layout again succeeds but records no event.
    if (changed) machine_.events().record("keyboardLayout", {{"name", name}});
    return true;
}
bool VirtualDesktop::setTextFocus(const TextFocusState& focus) {
    // Unlike the layout, a focus equal to the current one is still recorded.
    if (!machine_.change([&](MachineState& s) { s.textFocus = focus; })) return false;
    machine_.events().record("textFocus", toJSON(focus));
    return true;
}

TextFocusState VirtualDesktop::textFocus() const { return machine_.state().textFocus; }
