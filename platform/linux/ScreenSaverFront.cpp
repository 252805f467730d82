/*
 * Adds a made-up engine process to the desktop's answers, using two flags. running_ puts the
 * engine in the process list, and engineInFront_ makes it the front process; the second can clear
 * earlier, when the desktop reports a switch of its own. Hot keys go straight to the desktop.
 */
#include "platform/linux/ScreenSaverFront.h"

#include "platform/foundation/RunLoop.h"

#include <unistd.h>

ProcessDescription ScreenSaverFront::engine() const { return {kEnginePid, kEngineName, "", "", uint32_t(getuid())}; }

void ScreenSaverFront::screenSaverStarted() {
    if (running_) return;
    running_ = true;
    engineInFront_ = true;
    reportSwitch(kEnginePid);
}

void ScreenSaverFront::screenSaverStopped() {
    if (!running_) return;
    running_ = false;
    if (!engineInFront_) return;  // the desktop moved the front itself meanwhile
    engineInFront_ = false;
    // The switch back names the desktop's present front process; when it has none, nothing is
    // reported.
    if (auto front = desktop_.frontProcess()) reportSwitch(front->pid);
}

void ScreenSaverFront::reportSwitch(int32_t pid) {
    // The handler is looked up when the queued call runs, so one set in the meantime gets the
    // report. This object must still exist by then.
    RunLoop::main().perform([this, pid] {
        if (handler_) handler_(pid);
    });
}

std::vector<ProcessDescription> ScreenSaverFront::processes() {
    std::vector<ProcessDescription> all = desktop_.processes();
    if (running_) all.push_back(engine());
    return all;
}

std::optional<ProcessDescription> ScreenSaverFront::process(int32_t pid) {
    // The engine's pid is known only while the screen saver runs; otherwise the desktop is asked
    // about it like any other.
    if (running_ && pid == kEnginePid) return engine();
    return desktop_.process(pid);
}

std::optional<ProcessDescription> ScreenSaverFront::frontProcess() {
    if (engineInFront_) return engine();
    return desktop_.frontProcess();
}

void ScreenSaverFront::setFrontSwitchedHandler(FrontSwitched handler) {
    handler_ = std::move(handler);
    // Switches of the desktop are seen only once this has been called, so until then
    // engineInFront_ stays set for as long as the screen saver runs.
    desktop_.setFrontSwitchedHandler([this](int32_t pid) {
        // Cleared before the handler is called, so a handler that asks frontProcess() gets the
        // desktop's answer. running_ is untouched, and the engine stays in the process list.
        engineInFront_ = false;
        if (handler_) handler_(pid);
    });
}

bool ScreenSaverFront::registerHotKey(uint16_t keyCode, uint32_t flags) {
    return desktop_.registerHotKey(keyCode, flags);
}

void ScreenSaverFront::unregisterHotKey(uint16_t keyCode, uint32_t flags) { desktop_.unregisterHotKey(keyCode, flags); }

void ScreenSaverFront::setHotKeyHandler(HotKeyEvent handler) { desktop_.setHotKeyHandler(std::move(handler)); }
