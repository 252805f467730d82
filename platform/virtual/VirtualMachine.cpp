/*
 * Keeps this process's copy of the machine state in step with a store and turns the differences
 * between two copies into backend callbacks. Local changes go through change, which updates the
 * store, and those of other processes come in through watchStore; both end in adopt, which swaps
 * the copy under mutex_ and posts deliver to the main run loop. mutex_ guards state_ and
 * presented_ and is not held while the store or the display callbacks run, since those paths can
 * need it again.
 */
#include "platform/virtual/VirtualMachine.h"

#include "platform/appkit/NSApplication.h"
#include "platform/coregraphics/CGDisplay.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ControlServer.h"
#include "platform/virtual/MachineBackends.h"
#include "platform/virtual/MachineCommands.h"
#include "platform/virtual/MachineLog.h"
#include "platform/virtual/MachineStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Falls back to a memory store when the variable is unset or empty, and also when the directory
// cannot be opened; then the reason is logged and the process goes on with a machine of its own.
std::unique_ptr<MachineStore> openStore() {
    const char* dir = std::getenv("QUORVA_VM_DIR");
    if (dir && *dir) {
        std::string error;
        if (auto store = DirectoryMachineStore::open(dir, true, &error)) return store;
        machineLog("not sharing the machine: " + error);
    }
    return std::make_unique<MemoryMachineStore>();
}

}  // namespace

VirtualMachine& VirtualMachine::shared() {
    static VirtualMachine* machine = new VirtualMachine;  // never destroyed: threads may use it at exit
    return *machine;
}

// Members are built in the order of their declaration: store_ before directory_, so the cast has a
// store to look at and gives nullptr for the memory store, and backends_ last, when the parts
// reachable through *this exist.
VirtualMachine::VirtualMachine()
    : store_(openStore()),
      directory_(dynamic_cast<DirectoryMachineStore*>(store_.get())),
      backends_(std::make_unique<MachineBackends>(*this)) {
    std::string error;
    auto stored = store_->load(&error);
    if (!stored) {
        // A load can fail simply because no state was written yet; only a state file that exists
        // and still did not load is logged.
        if (directory_ && access(directory_->statePath().c_str(), F_OK) == 0)
            machineLog("refused the machine state: " + error);
        // Cleared so that the load's message is not logged again as the outcome of the update.
        error.clear();
        stored = store_->update(MachineState::initial(), [](MachineState&) {}, &error);
        if (!error.empty()) machineLog(error);
    }
    state_ = stored ? *stored : MachineState::initial();
    presented_ = state_.displays;
    if (directory_) events_.setFile(directory_->eventsPath());
    // A machine without a HID system, chosen from outside for the process that starts with it.
    if (const char* hid = std::getenv("QUORVA_VM_HID"); hid && std::string_view(hid) == "absent")
        hid_.setServicePresent(false);
}

bool VirtualMachine::isShared() const { return directory_ != nullptr; }

std::string VirtualMachine::directory() const { return directory_ ? directory_->directory() : std::string(); }

MachineBackends& VirtualMachine::backends() {
    attach();
    return *backends_;
}

ProcessState VirtualMachine::thisProcess() {
    auto* info = NSProcessInfo::processInfo();
    // The final true marks a real process: VirtualWorkspace::terminate signals such an entry,
    // while a simulated one is just removed.
    return {int32_t(getpid()), info->processName(), info->executablePath(), "", uint32_t(getuid()), true};
}

void VirtualMachine::rejoinIfForgotten(const MachineState& current) {
    // A machine state written over (a damaged file replaced by a fresh one) no longer lists this
    // process; it joins again, with its hot keys, so it can still be reached.
    int32_t self = int32_t(getpid());
    if (!isShared() || !attached() || current.process(self)) return;
    auto hotKeys = backends_->ownHotKeys();
    change([&](MachineState& s) {
        // The state handed to the mutation can be newer than current, so the entry is looked for
        // again before it is added.
        if (!s.process(self)) s.processes.push_back(thisProcess());
        for (const auto& key : hotKeys) {
            bool held = std::any_of(s.hotkeys.begin(), s.hotkeys.end(), [&](const HotKeyState& h) {
                return h.pid == self && h.keyCode == key.keyCode && h.flags == key.flags;
            });
            if (!held) s.hotkeys.push_back(key);
        }
    });
}

bool VirtualMachine::attached() const { return attached_.load(std::memory_order_acquire); }

void VirtualMachine::attach() {
    // Every post asks: once attached, an acquire load answers without the lock.
    if (attached_.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(mutex_);
        if (attached_.load(std::memory_order_relaxed)) return;
        // Set before the joining below, so a second caller returns at once, possibly before the
        // table lists this process. The lock ends here because change takes mutex_ itself, and a
        // thread cannot lock a std::mutex twice.
        attached_.store(true, std::memory_order_release);
    }
    if (!isShared()) return;
    change([&](MachineState& s) {
        ProcessState self = thisProcess();
        std::erase_if(s.processes, [&](const ProcessState& p) { return p.pid == self.pid; });
        s.processes.push_back(self);
    });
    watchStore();
    // Registered before the socket opens, so that the first request finds the commands.
    registerMachineCommands();
    ControlServer::shared().start(directory_->socketPath(getpid()));
}

void VirtualMachine::watchStore() {
    int fd = store_->changeDescriptor();
    if (fd < 0) {
        machineLog("cannot watch the machine directory; changes by other processes will not arrive");
        return;
    }
    RunLoop::main().watchReadable(fd, [this] {
        if (!store_->consumeChanges()) return;
        std::string error;
        auto stored = store_->load(&error);
        if (!stored) {
            // The last good state stays current; the next change to the store brings another
            // attempt.
            machineLog("refused the machine state: " + error);
            return;
        }
        adopt(*stored);
    });
}

MachineState VirtualMachine::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

NSPoint VirtualMachine::mouse() const {
    std::lock_guard lock(mutex_);
    return state_.mouse;
}

std::vector<DisplayState> VirtualMachine::presentedDisplays() const {
    std::lock_guard lock(mutex_);
    return presented_;
}

std::optional<MachineState> VirtualMachine::change(const std::function<void(MachineState&)>& mutation) {
    std::string error;
    auto next = store_->update(
        state(),
        [&](MachineState& s) {
            // Pruned first, so the mutation works on a table without the processes that have
            // exited.
            s.pruneExitedProcesses();
            mutation(s);
        },
        &error);
    if (!error.empty()) machineLog(error);
    if (!next) return std::nullopt;
    adopt(*next);
    return next;
}

// Takes only a higher generation. With generation 7 current, a state of 7 or 5 is dropped, while 9
// is taken and delivered as one step from 7 to 9, so callbacks see the net difference and not each
// change between.
void VirtualMachine::adopt(MachineState next) {
    std::lock_guard lock(mutex_);
    if (next.generation <= state_.generation) return;  // this process knows it already
    MachineState before = std::move(state_);
    state_ = next;
    // Posted under the lock, so deliveries keep the order of the changes.
    RunLoop::main().perform([this, before = std::move(before), next = std::move(next)] { deliver(before, next); });
}

void VirtualMachine::deliver(const MachineState& before, const MachineState& after) {
    // Displays: every display that takes part hears before and after; the desktop presents the new
    // configuration in between.
    std::vector<std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>> changes;
    for (const auto& d : after.displays) {
        const DisplayState* old = before.display(d.id);
        if (!old)
            changes.push_back({d.id, kCGDisplayAddFlag | kCGDisplayDesktopShapeChangedFlag});
        else if (!old->sameConfiguration(d))
            changes.push_back({d.id, kCGDisplaySetModeFlag | kCGDisplayDesktopShapeChangedFlag |
                                         (old->main != d.main ? kCGDisplaySetMainFlag : 0)});
    }
    for (const auto& d : before.displays)
        if (!after.display(d.id)) changes.push_back({d.id, kCGDisplayRemoveFlag | kCGDisplayDesktopShapeChangedFlag});
    if (!changes.empty()) {
        // The begin calls for all changed displays come before presented_ is replaced, so a
        // callback that asks presentedDisplays() still gets the old set, and the second round gets
        // the new one. The lock covers just the swap, because presentedDisplays() takes it too.
        for (const auto& [id, flags] : changes) backends_->displayReconfigured(id, kCGDisplayBeginConfigurationFlag);
        {
            std::lock_guard lock(mutex_);
            presented_ = after.displays;
        }
        for (const auto& [id, flags] : changes) backends_->displayReconfigured(id, flags);
        auto* center = NSNotificationCenter::defaultCenter();
        center->postNotificationName(NSApplicationDidChangeScreenParametersNotification, nullptr);
    }

    // USB devices that came and went.
    auto hasDevice = [](const MachineState& s, uint64_t id) {
        // Compared by registry identity, so two devices with the same vendor and product ids stay
        // distinct.
        return std::any_of(s.usb.begin(), s.usb.end(), [&](const USBDeviceState& u) { return u.registryID == id; });
    };
    std::vector<IOServiceRecord> added, removed;
    for (const auto& u : after.usb)
        if (!hasDevice(before, u.registryID)) added.push_back(VirtualUSB::service(u));
    for (const auto& u : before.usb)
        if (!hasDevice(after, u.registryID)) removed.push_back(VirtualUSB::service(u));
    if (!added.empty() || !removed.empty()) backends_->servicesChanged(added, removed);

    if (before.frontPid != after.frontPid) backends_->frontSwitched(after.frontPid);
    if (before.keyboardLayout != after.keyboardLayout) backends_->keyboardLayoutChanged();
    if (before.textFocus != after.textFocus) backends_->textFocusChanged(after.textFocus);
    // Comes last because it may change the machine again. That change posts a delivery of its own,
    // whose state lists this process, so it does not repeat.
    rejoinIfForgotten(after);
}
